// The region manager: building, mouse dispatch, redraw, messages, teardown.
#include "widgets/region_set.h"

#include <new>

#include "host/raster_calls.h"

namespace {

constexpr int kRedrawDirty = 0;
constexpr int kRedrawAll = 1;
// The host may report the pointer anywhere in the range of int. Farther out
// than this it is outside every region all the same, and bounded here the
// handlers' arithmetic on it (offsets, drag distances) never overflows.
constexpr int kFarthestPointer = 1 << 24;

// Both ends are clamped, so a drag far outside the panel still reaches the handler with a usable
// position.
int boundedPointer(int v) {
    return v < -kFarthestPointer ? -kFarthestPointer : v > kFarthestPointer ? kFarthestPointer : v;
}

// The right and bottom edges are exclusive: x 10 with width 100 covers 10 to 109, so adjoining
// regions share no pixel. The differences are taken in long long because they could overflow an
// int.
bool contains(const Region &region, int x, int y) {
    long long dx = static_cast<long long>(x) - region.x, dy = static_cast<long long>(y) - region.y;
    return dx >= 0 && dx < region.width && dy >= 0 && dy < region.height;
}

} // namespace

// Null comes back just when the set itself cannot be allocated. If the arrays fail, the caller
// gets a set with no regions, which the other functions accept.
RegionSet *buildRegionSet(const RegionSpec *table, LWPanelID panel, RegionSet *set) {
    if (set == nullptr) set = new (std::nothrow) RegionSet{};
    if (set == nullptr) return nullptr;
    int count = 0;
    if (table != nullptr)
        while (table[count].width > 0) ++count;
    set->regions = count > 0 ? new (std::nothrow) Region[count]{} : nullptr;
    set->rasters = count > 0 ? new (std::nothrow) LWRasterID[count]{} : nullptr;
    if (count > 0 && (set->regions == nullptr || set->rasters == nullptr)) {
        // One of the two may have been allocated; deleting the null one does nothing. Count 0 then
        // keeps each loop over the regions from touching the missing arrays.
        delete[] set->regions;
        delete[] set->rasters;
        set->regions = nullptr;
        set->rasters = nullptr;
        count = 0;
    }
    set->count = count;
    for (int i = 0; i < count; ++i) {
        const RegionSpec &row = table[i];
        set->regions[i] = Region{
            .id = row.id,
            .x = row.x,
            .y = row.y,
            .width = row.width,
            .height = row.height,
            .dirty = row.dirty,
            .messageHandler = row.messageHandler,
            .mouseHandler = row.mouseHandler,
            .drawHandler = row.drawHandler,
            .destroyHandler = row.destroyHandler,
            .userData = nullptr, // attached by the owner of the widget states
        };
        set->rasters[i] = rasterCreate(row.width, row.height);
    }
    set->panel = panel;
    set->active = -1;
    set->pressCount = 0;
    set->live = ModifierKeys{};
    return set;
}

void startRegionSet(RegionSet *set) {
    if (set == nullptr) return;
    for (int i = 0; i < set->count; ++i) {
        Region &region = set->regions[i];
        if (region.messageHandler != nullptr) region.messageHandler(&region, RM_INIT, nullptr);
    }
    // Drawing waits for a second pass so that every message handler has seen RM_INIT before the
    // first draw handler runs.
    for (int i = 0; i < set->count; ++i) {
        Region &region = set->regions[i];
        if (region.drawHandler != nullptr)
            region.drawHandler(set->panel, set->rasters[i], region.userData, region.id, region.x, region.y,
                               region.width, region.height);
    }
}

void dispatchMouse(RegionSet *set, int flags, int x, int y) {
    if (set == nullptr) return;
    x = boundedPointer(x);
    y = boundedPointer(y);
    // No button is held, so the press is over. RM_END_DRAG goes to every region and is skipped
    // when no press was counted, which spares plain pointer moves the messages.
    if ((flags & MOUSE_HELD) == 0) {
        if (set->pressCount != 0) sendRegionMessage(set, -1, RM_END_DRAG, nullptr);
        set->active = -1;
        set->pressCount = 0;
        return;
    }
    // The region is looked up just at the start of a press and keeps the later events even when
    // the pointer leaves it. Where regions overlap, the first in the table wins.
    if (set->pressCount == 0) {
        for (int i = 0; i < set->count; ++i) {
            if (!contains(set->regions[i], x, y)) continue;
            set->active = i;
            break;
        }
    }
    if (set->active >= 0 && set->active < set->count) {
        Region &region = set->regions[set->active];
        set->captured = set->live;
        if (region.mouseHandler != nullptr) {
            PressState press{set->pressCount, set->captured.ctrl, set->captured.alt, set->captured.shift};
            // The -1 is raised to 0 by the increment at the end, so the next held event looks up a
            // region again and reaches its handler as a first press.
            if (region.mouseHandler(set->panel, &region, flags, x - region.x, y - region.y, &press) == 1)
                set->pressCount = -1;
            // This covers all dirty regions, not just the pressed one, so changes a handler causes
            // elsewhere appear at once.
            redrawRegions(set, kRedrawDirty);
        }
    }
    // A press that hits no region is counted too, so dragging it into a region later does not
    // start a press there.
    ++set->pressCount;
}

void redrawRegions(RegionSet *set, int mode) {
    if (set == nullptr || (mode != kRedrawDirty && mode != kRedrawAll)) return;
    for (int i = 0; i < set->count; ++i) {
        Region &region = set->regions[i];
        bool wanted = mode == kRedrawAll || region.dirty != 0;
        if (wanted && region.drawHandler != nullptr) {
            region.drawHandler(set->panel, set->rasters[i], region.userData, region.id, region.x, region.y,
                               region.width, region.height);
            rasterToPanel(set->rasters[i], set->panel, region.x, region.y, region.width, region.height);
        }
        // Cleared after drawing and also without a draw handler, so a flag set during the region's
        // own drawing does not cause another redraw.
        region.dirty = 0;
    }
}

// The target is a position in the table, not a region's id; a position outside the table reaches
// no handler.
void sendRegionMessage(RegionSet *set, int target, int code, void *param) {
    if (set == nullptr) return;
    int changed = 0;
    for (int i = 0; i < set->count; ++i) {
        if (target != -1 && target != i) continue;
        Region &region = set->regions[i];
        if (region.messageHandler != nullptr) changed += region.messageHandler(&region, code, param);
    }
    if (changed != 0) redrawRegions(set, kRedrawDirty);
}

void presentRegions(RegionSet *set) {
    if (set == nullptr) return;
    for (int i = 0; i < set->count; ++i) {
        const Region &region = set->regions[i];
        rasterToPanel(set->rasters[i], set->panel, region.x, region.y, region.width, region.height);
    }
}

void destroyRegionSet(RegionSet *set) {
    if (set == nullptr) return;
    for (int i = 0; i < set->count; ++i) {
        Region &region = set->regions[i];
        // The handler is called even when no widget state was attached, so it has to accept null.
        if (region.destroyHandler != nullptr) region.destroyHandler(region.userData);
    }
    delete[] set->regions;
    // The count lives in the set and the handles in the array, so the rasters go before both.
    for (int i = 0; i < set->count; ++i) rasterDestroy(set->rasters[i]);
    delete[] set->rasters;
    delete set;
}
