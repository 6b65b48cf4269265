// Scene storage of the picker: the Character's name, then one TBLK per Tab
// with its settings and a BBLK of item IDs. Loading tolerates missing,
// repeated, reordered and unknown blocks: a missing block leaves the field as
// it was, a repeated one overwrites it, every TBLK and BITM adds a record.
#include "model/scene_blocks.h"

#include <cstdlib>

namespace {

enum : LWID {
    kCNAM = LWID_('C', 'N', 'A', 'M'),
    kTBLK = LWID_('T', 'B', 'L', 'K'),
    kTNAM = LWID_('T', 'N', 'A', 'M'),
    kTBSW = LWID_('T', 'B', 'S', 'W'),
    kTBSH = LWID_('T', 'B', 'S', 'H'),
    kTTOP = LWID_('T', 'T', 'O', 'P'),
    kTLFT = LWID_('T', 'L', 'F', 'T'),
    kTNCL = LWID_('T', 'N', 'C', 'L'),
    kTSCL = LWID_('T', 'S', 'C', 'L'),
    kTBTW = LWID_('T', 'B', 'T', 'W'),
    kTBTH = LWID_('T', 'B', 'T', 'H'),
    kTBNM = LWID_('T', 'B', 'N', 'M'),
    kTBFT = LWID_('T', 'B', 'F', 'T'),
    kBBLK = LWID_('B', 'B', 'L', 'K'),
    kBITM = LWID_('B', 'I', 'T', 'M'),
};

constexpr int kLeaf = 1;
constexpr int kNode = 0;

// Positions in the lists above, for writing.
enum { CharacterName, CharacterTab };
enum {
    TabName,
    TabWidth,
    TabHeight,
    TabTop,
    TabLeft,
    TabNormal,
    TabSelect,
    TabButtonW,
    TabButtonH,
    TabText,
    TabFit,
    TabItems
};

void writeIntBlock(const LWSaveState *state, const LWBlockIdent &ident, const int32_t *values, int count) {
    state->beginBlk(state->writeData, &ident, kLeaf);
    state->writeI4(state->writeData, values, count);
    state->endBlk(state->writeData);
}

// The field a one-value tab block reads into; null for other IDs.
int32_t *intField(Tab *tab, LWID id) {
    switch (id) {
    case kTBSW: return &tab->width;
    case kTBSH: return &tab->height;
    case kTTOP: return &tab->marginTop;
    case kTLFT: return &tab->left;
    case kTBTW: return &tab->buttonWidth;
    case kTBTH: return &tab->buttonHeight;
    case kTBNM: return &tab->buttonText;
    case kTBFT: return &tab->fitTextSize;
    default: return nullptr;
    }
}

// The items of one BBLK, appended in file order: gathered first and appended
// in one pass, so that a tab of thousands of items loads in linear time. The
// inner loop ends on 0 without a further endBlk: the caller's endBlk leaves
// BBLK. The host calls through C, so nothing here may throw: the gathering
// buffer grows with realloc, and an item it cannot hold is dropped.
void loadItems(const LWLoadState *state, Tab *tab) {
    uintptr_t *items = nullptr;
    size_t count = 0, capacity = 0;
    for (LWID id = state->findBlk(state->readData, kItemBlocks); id != 0;
         id = state->findBlk(state->readData, kItemBlocks)) {
        if (id == kBITM) {
            uint32_t low = 0;
            state->readU4(state->readData, &low, 1);
            if (count == capacity && count < INT32_MAX) {
                const size_t grown = capacity == 0 ? 16 : capacity * 2;
                if (auto *bigger = static_cast<uintptr_t *>(std::realloc(items, grown * sizeof *items))) {
                    items = bigger;
                    capacity = grown;
                }
            }
            auto *item = count < capacity ? static_cast<TabItem *>(std::calloc(1, sizeof(TabItem))) : nullptr;
            if (item != nullptr) {
                item->id = reinterpret_cast<LWItemID>(static_cast<uintptr_t>(low));
                items[count++] = reinterpret_cast<uintptr_t>(item);
            }
        }
        state->endBlk(state->readData);
    }
    if (count > 0 && appendAll(tab->items, items, static_cast<int32_t>(count)) < 0)
        for (size_t i = 0; i < count; ++i) std::free(reinterpret_cast<TabItem *>(items[i]));
    std::free(items);
}

void readTabBlock(const LWLoadState *state, Tab *tab, LWID id) {
    if (id == kTNAM) {
        state->readStr(state->readData, tab->name, kNameSize);
    } else if (id == kTNCL) {
        state->readI4(state->readData, tab->normalColor, 3);
    } else if (id == kTSCL) {
        state->readI4(state->readData, tab->selectColor, 3);
    } else if (id == kBBLK) {
        loadItems(state, tab);
    } else if (int32_t *field = intField(tab, id); field != nullptr) {
        state->readI4(state->readData, field, 1);
    }
}

} // namespace

const LWBlockIdent kCharacterBlocks[] = {
    {kCNAM, "name"},
    {kTBLK, "tab"},
    {0, nullptr},
};

const LWBlockIdent kTabBlocks[] = {
    {kTNAM, "name"},   {kTBSW, "w"},      {kTBSH, "h"},    {kTTOP, "top"},  {kTLFT, "left"},
    {kTNCL, "ncol"},   {kTSCL, "scol"},   {kTBTW, "butw"}, {kTBTH, "buth"}, {kTBNM, "butname"},
    {kTBFT, "butfit"}, {kBBLK, "itemid"}, {0, nullptr},
};

const LWBlockIdent kItemBlocks[] = {
    {kBITM, "id"},
    {0, nullptr},
};

void saveTab(const LWSaveState *state, const Tab *tab) {
    state->beginBlk(state->writeData, &kTabBlocks[TabName], kLeaf);
    state->writeStr(state->writeData, tab->name);
    state->endBlk(state->writeData);
    writeIntBlock(state, kTabBlocks[TabWidth], &tab->width, 1);
    writeIntBlock(state, kTabBlocks[TabHeight], &tab->height, 1);
    writeIntBlock(state, kTabBlocks[TabTop], &tab->marginTop, 1);
    writeIntBlock(state, kTabBlocks[TabLeft], &tab->left, 1);
    writeIntBlock(state, kTabBlocks[TabNormal], tab->normalColor, 3);
    writeIntBlock(state, kTabBlocks[TabSelect], tab->selectColor, 3);
    writeIntBlock(state, kTabBlocks[TabButtonW], &tab->buttonWidth, 1);
    writeIntBlock(state, kTabBlocks[TabButtonH], &tab->buttonHeight, 1);
    writeIntBlock(state, kTabBlocks[TabText], &tab->buttonText, 1);
    writeIntBlock(state, kTabBlocks[TabFit], &tab->fitTextSize, 1);
    state->beginBlk(state->writeData, &kTabBlocks[TabItems], kNode);
    for (const TabItem *item : payloads(tab->items)) {
        // Only the low 32 bits of an item ID are stored.
        uint32_t low = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(item->id));
        state->beginBlk(state->writeData, &kItemBlocks[0], kLeaf);
        state->writeU4(state->writeData, &low, 1);
        state->endBlk(state->writeData);
    }
    state->endBlk(state->writeData);
}

LWError savePicker(LWInstance instance, const LWSaveState *state) {
    auto *character = static_cast<const Character *>(instance);
    if (character == nullptr || state == nullptr) return nullptr;
    state->beginBlk(state->writeData, &kCharacterBlocks[CharacterName], kLeaf);
    state->writeStr(state->writeData, character->name);
    state->endBlk(state->writeData);
    for (const Tab *tab : payloads(character->tabs)) {
        state->beginBlk(state->writeData, &kCharacterBlocks[CharacterTab], kNode);
        saveTab(state, tab);
        state->endBlk(state->writeData);
    }
    return nullptr;
}

Tab *loadTab(const LWLoadState *state) {
    Tab *tab = newTab();
    for (LWID id = state->findBlk(state->readData, kTabBlocks); id != 0;
         id = state->findBlk(state->readData, kTabBlocks)) {
        // Without memory for the Tab the blocks are still walked, so the
        // reader stays in step.
        if (tab != nullptr) readTabBlock(state, tab, id);
        state->endBlk(state->readData);
    }
    return tab;
}

LWError loadPicker(LWInstance instance, const LWLoadState *state) {
    auto *character = static_cast<Character *>(instance);
    if (character == nullptr || state == nullptr) return nullptr;
    clearTabs(character);
    for (LWID id = state->findBlk(state->readData, kCharacterBlocks); id != 0;
         id = state->findBlk(state->readData, kCharacterBlocks)) {
        if (id == kCNAM) {
            state->readStr(state->readData, character->name, kNameSize);
        } else if (id == kTBLK) {
            Tab *tab = loadTab(state);
            if (tab != nullptr && append(character->tabs, tab) < 0) freeTab(tab);
        }
        state->endBlk(state->readData);
    }
    return nullptr;
}
