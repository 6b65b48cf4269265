// Finding a picker's broken references: one pass over each tab, with the
// scene's items looked up in hash tables, and one sweep over each tab's
// buttons for overlaps.
#include "picker/picker_check.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace emu {

// Compares a stored picker with its scene and, where given, with its present and earlier exports,
// and totals the findings as errors and warnings. checkPicker first makes a result for each tab
// and pairs the tabs with earlier ones through matchTabs, since even the missing items take their
// old names from there. It then walks each tab's items using the lookups of SceneNames.
// findOverlaps and compareButtons come last and pair buttons by index, so they run only where the
// exported tab has as many buttons as the stored one. exportWarnings is a shorter route that needs
// only the scene.
size_t PickerCheck::errors() const {
    size_t count = 0;
    for (const TabCheck &tab : tabs)
        count += tab.missing.size() + tab.ambiguous.size() + tab.unwritable.size() + tab.drift.size();
    return count;
}

// A new tab counts once, however many buttons it has, because compareButtons runs only for tabs
// with an earlier match.
size_t PickerCheck::warnings() const {
    size_t count = goneTabs.size();
    for (const TabCheck &tab : tabs)
        count += tab.duplicate.size() + tab.overlaps.size() + tab.gone.size() + tab.added.size() + (tab.newTab ? 1 : 0);
    return count;
}

// Only a reference is kept, so the scene must outlive this object.
SceneNames::SceneNames(const Scene &scene) : scene_(scene) {}

int SceneNames::count(const std::string &name) const {
    if (!named_) {
        // The keys are views of the names inside the scene's items; those items must not change or
        // move once the table is built.
        byName_.reserve(scene_.items.size());
        for (const Item &item : scene_.items) byName_[item.name] += 1;
        named_ = true;
    }
    auto found = byName_.find(name);
    return found != byName_.end() ? found->second : 0;
}

namespace {

// 64 bits so that a button at the far right of the int range ends where it
// ends.
struct Box {
    // The right and bottom edges are exclusive: x 10 with width 5 gives x1 = 15.
    int64_t x0, y0, x1, y1;
    bool operator==(const Box &) const = default;
};

// Multiplication carries bits only upwards, so the final shift folds high bits back into the low
// ones. Collisions are settled by Box's equality.
struct BoxHash {
    size_t operator()(const Box &box) const {
        uint64_t h = static_cast<uint64_t>(box.x0);
        for (int64_t v : {box.y0, box.x1, box.y1}) h = (h ^ static_cast<uint64_t>(v)) * 0x100000001b3u;
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

// A disjoint-set forest over place indices: two places belong to one component exactly when find
// gives the same root for both.
class Components {
  public:
    explicit Components(size_t count) : parent_(count) { std::iota(parent_.begin(), parent_.end(), size_t{0}); }
    size_t find(size_t i) {
        while (parent_[i] != i) i = parent_[i] = parent_[parent_[i]];
        return i;
    }
    // The root of a goes under the root of b; if both are already one component, the root is just
    // assigned to itself.
    void unite(size_t a, size_t b) { parent_[find(a)] = find(b); }

  private:
    std::vector<size_t> parent_;
};

// Buttons of the same box are one place, so a stack of any height costs one
// entry in the sweep. The sweep goes along x; a place stays active while
// later places start left of its right edge, and unites with each active
// one whose y range it shares. Buttons of no area cover nothing.
void findOverlaps(const SceneNames &scene, const StoredTab &stored, const PickerTab &exported, TabCheck &check) {
    constexpr size_t kNone = static_cast<size_t>(-1);
    std::vector<Box> places;
    std::unordered_map<Box, size_t, BoxHash> placeOf;
    placeOf.reserve(stored.items.size());
    std::vector<size_t> buttonPlace(stored.items.size(), kNone);
    for (size_t i = 0; i < stored.items.size(); ++i) {
        const PickerItem &button = exported.items[i];
        // Skipped buttons keep kNone and so stay out of the groups below, which is why
        // scene.find(id) can be dereferenced there without a test.
        if (button.w <= 0 || button.h <= 0 || scene.find(stored.items[i]) == nullptr) continue;
        Box box{button.x, button.y, int64_t{button.x} + button.w, int64_t{button.y} + button.h};
        // places.size() is read before the push, so a new box is mapped to the very index it is
        // about to get.
        auto [entry, added] = placeOf.try_emplace(box, places.size());
        if (added) places.push_back(box);
        buttonPlace[i] = entry->second;
    }

    std::vector<size_t> byX(places.size());
    std::iota(byX.begin(), byX.end(), size_t{0});
    // The sweep depends on this order: once a place ends at or before the current left edge, no
    // later place can reach it, so it can be dropped for good.
    std::stable_sort(byX.begin(), byX.end(), [&](size_t a, size_t b) { return places[a].x0 < places[b].x0; });
    Components components(places.size());
    std::vector<size_t> active;
    for (size_t p : byX) {
        const Box &box = places[p];
        size_t kept = 0;
        for (size_t a : active) {
            const Box &other = places[a];
            // Places that merely touch do not overlap: one ending at 10 is dropped when the next
            // starts at 10.
            if (other.x1 <= box.x0) continue;
            // Survivors are moved to the front of the same vector; kept never passes the entry
            // being read, so nothing unread is overwritten.
            active[kept++] = a;
            // The x ranges are known to overlap here, so y alone decides. With equal y ranges,
            // places at x 0 to 10, 8 to 18 and 16 to 26 form one component, although the first and
            // last never meet.
            if (other.y0 < box.y1 && box.y0 < other.y1) components.unite(a, p);
        }
        active.resize(kept);
        active.push_back(p);
    }

    // One group per component in the order of its first button; it becomes
    // a finding once it holds two distinct items. The same item twice is a
    // duplicate instead.
    struct Group {
        ButtonOverlap overlap;
        Box cover;
    };
    std::vector<Group> groups;
    std::unordered_map<size_t, size_t> groupOf; // component root -> group
    // The group index fills the high 32 bits and the item ID the low ones: group 2 with item 5
    // gives 0x200000005.
    std::unordered_set<uint64_t> grouped;       // (group, item)
    for (size_t i = 0; i < stored.items.size(); ++i) {
        if (buttonPlace[i] == kNone) continue;
        const Box &box = places[buttonPlace[i]];
        auto [entry, added] = groupOf.try_emplace(components.find(buttonPlace[i]), groups.size());
        if (added) {
            Group &group = groups.emplace_back(Group{{}, box});
            // Until the last loop, x and y hold the first button's corner, which onePlace is
            // tested against; only then do they become the corner of the whole cover. The casts
            // lose nothing, as x0 and y0 came from ints.
            group.overlap.x = static_cast<int>(box.x0);
            group.overlap.y = static_cast<int>(box.y0);
        }
        // Looked up afresh because emplace_back may have moved the groups.
        Group &group = groups[entry->second];
        // Only the top left corner counts, so buttons of different sizes can still be at one
        // place.
        group.overlap.onePlace = group.overlap.onePlace && box.x0 == group.overlap.x && box.y0 == group.overlap.y;
        group.cover = {std::min(group.cover.x0, box.x0), std::min(group.cover.y0, box.y0),
                       std::max(group.cover.x1, box.x1), std::max(group.cover.y1, box.y1)};
        uint32_t id = stored.items[i];
        if (grouped.insert((uint64_t{entry->second} << 32) | id).second)
            group.overlap.items.push_back({id, scene.find(id)->name});
    }
    for (Group &group : groups) {
        if (group.overlap.items.size() < 2) continue;
        ButtonOverlap &overlap = check.overlaps.emplace_back(std::move(group.overlap));
        overlap.x = static_cast<int>(group.cover.x0);
        overlap.y = static_cast<int>(group.cover.y0);
        overlap.w = group.cover.x1 - group.cover.x0;
        overlap.h = group.cover.y1 - group.cover.y0;
    }
}

// For each tab of `now`, the first not yet matched tab of `earlier` with
// its name, or null; the earlier tabs left over are gone.
std::vector<const PickerTab *> matchTabs(const PickerFile &earlier, const std::vector<TabCheck> &now,
                                         std::vector<std::string> &gone) {
    std::unordered_map<std::string_view, std::vector<size_t>> byName; // indices, last first
    // Filling from the last tab down leaves the lowest index at the back, where pop_back takes it
    // first. For earlier tabs A, B, A the list for A is 2, 0, so the first A of now gets tab 0 and
    // the second gets tab 2.
    for (size_t t = earlier.tabs.size(); t-- > 0;) byName[earlier.tabs[t].name].push_back(t);
    std::vector<bool> taken(earlier.tabs.size(), false);
    std::vector<const PickerTab *> matched;
    matched.reserve(now.size());
    for (const TabCheck &tab : now) {
        auto found = byName.find(tab.name);
        if (found == byName.end() || found->second.empty()) {
            matched.push_back(nullptr);
            continue;
        }
        taken[found->second.back()] = true;
        // The result points into earlier, which must stay alive and unchanged while it is used.
        matched.push_back(&earlier.tabs[found->second.back()]);
        found->second.pop_back();
    }
    for (size_t t = 0; t < earlier.tabs.size(); ++t)
        if (!taken[t]) gone.push_back(earlier.tabs[t].name);
    return matched;
}

// Buttons are compared place by place. A button whose item is missing now
// carries no name; its missing error says what it was.
void compareButtons(const SceneNames &scene, const StoredTab &stored, const PickerTab &earlier, const PickerTab &now,
                    TabCheck &check) {
    // Positions are not realigned after an insertion: if A, B becomes X, A, B, buttons 1 and 2 are
    // reported as drift and button 3, B, as added.
    size_t common = std::min(earlier.items.size(), now.items.size());
    for (size_t i = 0; i < common; ++i) {
        const std::string &was = earlier.items[i].name;
        if (scene.find(stored.items[i]) != nullptr && now.items[i].name != was)
            check.drift.push_back({i + 1, was, now.items[i].name});
    }
    for (size_t i = common; i < earlier.items.size(); ++i) check.gone.push_back({i + 1, earlier.items[i].name});
    for (size_t i = common; i < now.items.size(); ++i) check.added.push_back({i + 1, now.items[i].name});
}

} // namespace

bool holdsControlByte(std::string_view name) {
    // Reading the bytes as unsigned keeps those from 0x80 up, as in UTF-8 names, from turning
    // negative and passing as control bytes.
    for (unsigned char c : name)
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return true;
    return false;
}

PickerCheck exportWarnings(const Scene &scene, const StoredPicker &stored) {
    PickerCheck check;
    check.character = stored.character;
    for (const StoredTab &tab : stored.tabs) {
        TabCheck &result = check.tabs.emplace_back();
        result.name = tab.name;
        result.items = tab.items.size();
        std::unordered_set<uint32_t> seen;
        for (uint32_t id : tab.items) {
            const Item *item = scene.find(id);
            // Sound items leave before the set is touched, so seen holds only IDs already reported
            // for this tab.
            if (item != nullptr && !holdsControlByte(item->name)) continue;
            if (!seen.insert(id).second) continue;
            if (item == nullptr)
                result.missing.push_back({id, std::string()});
            else
                result.unwritable.push_back({id, item->name});
        }
    }
    return check;
}

PickerCheck checkPicker(const SceneNames &scene, const StoredPicker &stored, const PickerFile *exported,
                        const PickerFile *earlier) {
    PickerCheck check;
    check.character = stored.character;
    // Exported tabs are paired with stored ones by index, so differing tab counts rule out both
    // overlaps and comparison.
    bool placesKnown = exported != nullptr && exported->tabs.size() == stored.tabs.size();
    for (const StoredTab &tab : stored.tabs) {
        TabCheck &result = check.tabs.emplace_back();
        result.name = tab.name;
        result.items = tab.items.size();
    }
    // Starts as all nulls so that before[t] can be read even when no tabs were matched.
    std::vector<const PickerTab *> before(stored.tabs.size(), nullptr);
    if (placesKnown && earlier != nullptr) {
        check.compared = true;
        before = matchTabs(*earlier, check.tabs, check.goneTabs);
    }
    for (size_t t = 0; t < stored.tabs.size(); ++t) {
        const StoredTab &tab = stored.tabs[t];
        TabCheck &result = check.tabs[t];
        const PickerTab *was = before[t];
        std::unordered_map<uint32_t, int> times;
        times.reserve(tab.items.size());
        for (size_t i = 0; i < tab.items.size(); ++i) {
            uint32_t id = tab.items[i];
            int &count = times[id];
            count += 1;
            // The first occurrence of an ID yields its findings and the second its duplicate
            // entry; later ones need no lookup. An ID listed three times is thus one duplicate,
            // not two.
            const Item *item = count <= 2 ? scene.find(id) : nullptr;
            if (count == 2) result.duplicate.push_back({id, item != nullptr ? item->name : std::string()});
            if (count != 1) continue;
            if (item == nullptr) {
                // The old name is taken from the same position in the earlier tab, so it stays
                // empty when that tab was shorter.
                bool named = was != nullptr && i < was->items.size();
                result.missing.push_back({id, named ? was->items[i].name : std::string()});
                continue;
            }
            int sharedBy = scene.count(item->name);
            if (sharedBy > 1) result.ambiguous.push_back({id, item->name, sharedBy});
            if (holdsControlByte(item->name)) result.unwritable.push_back({id, item->name});
        }
        // Equal counts are what let the calls below use one index for stored items and exported
        // buttons.
        if (!placesKnown || exported->tabs[t].items.size() != tab.items.size()) continue;
        findOverlaps(scene, tab, exported->tabs[t], result);
        if (check.compared && was == nullptr) result.newTab = true;
        if (was != nullptr) compareButtons(scene, tab, *was, exported->tabs[t], result);
    }
    return check;
}

} // namespace emu
