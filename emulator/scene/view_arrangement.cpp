// The items to arrange, their places seen from the view, the scale, then
// the places written into the scene in one go.
#include "scene/view_arrangement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "lwglobsrv.h"
#include "scene/item_motions.h"
#include "scene/item_pose.h"

namespace emu {

namespace {

// Heights below this are none: items at one place may differ by rounding.
constexpr double kNoHeight = 1e-9;
constexpr double kDefaultScale = 10;

struct Place {
    double x = 0, y = 0;
};

Place seenFrom(ArrangeView view, const Vec3 &world) {
    switch (view) {
    case ArrangeView::Front: return {-world.x, world.y};
    case ArrangeView::Side: return {world.z, world.y};
    case ArrangeView::Top: return {-world.x, -world.z};
    }
    return {};
}

double height(const std::vector<Place> &places) {
    auto [low, high] =
        std::minmax_element(places.begin(), places.end(), [](const Place &a, const Place &b) { return a.y < b.y; });
    return high->y - low->y;
}

// As the file will hold it, so that a reload gives the same place; never -0.
double sixDecimals(double value) {
    double rounded = std::round(value * 1e6) / 1e6;
    return rounded == 0 ? 0.0 : rounded;
}

std::vector<const Item *> itemsToArrange(const Scene &scene, const std::vector<uint32_t> &ids, std::string &error) {
    std::vector<const Item *> items;
    std::set<uint32_t> seen;
    for (uint32_t id : ids) {
        const Item *item = scene.find(id);
        if (item == nullptr) {
            char text[64];
            std::snprintf(text, sizeof text, "no item has the ID %08X", id);
            error = text;
            return {};
        }
        if (seen.insert(id).second) items.push_back(item);
    }
    if (!ids.empty()) return items;
    auto unlocked = [&items](const Item *item) {
        if (item != nullptr && (item->flags & LWITEMF_LOCKED) == 0) items.push_back(item);
    };
    if (!scene.selection.empty())
        for (uint32_t id : scene.selection) unlocked(scene.find(id));
    else
        for (const Item &item : scene.items) unlocked(&item);
    if (items.empty())
        error = scene.items.empty() ? "the scene has no items"
                                    : "every item to arrange is locked (name them to arrange them all the same)";
    return items;
}

} // namespace

bool arrangeViewNamed(std::string_view word, ArrangeView &view) {
    if (word == "front")
        view = ArrangeView::Front;
    else if (word == "side")
        view = ArrangeView::Side;
    else if (word == "top")
        view = ArrangeView::Top;
    else
        return false;
    return true;
}

bool arrangeFromView(Scene &scene, ArrangeView view, const std::vector<uint32_t> &ids, const ArrangeOptions &options,
                     size_t &moved, std::string &error) {
    moved = 0;
    if (options.scale && !(std::isfinite(*options.scale) && *options.scale > 0)) {
        error = "the scale must be a positive number";
        return false;
    }
    if (options.frame && !std::isfinite(*options.frame)) {
        error = "the frame must be a finite number";
        return false;
    }
    std::vector<const Item *> items = itemsToArrange(scene, ids, error);
    if (items.empty()) return false;

    SceneMotions motions = readItemMotions(scene);
    std::vector<ItemPose> poses = poseAtFrame(scene, motions, options.frame.value_or(motions.firstFrame));
    std::vector<Place> seen, now;
    for (const Item *item : items) {
        seen.push_back(seenFrom(view, poses[scene.indexOf(*item)].middle()));
        Place place;
        scene.schemaPos(*item, place.x, place.y);
        now.push_back(place);
    }
    double scale = kDefaultScale;
    if (options.scale)
        scale = *options.scale;
    else if (height(seen) > kNoHeight && height(now) > kNoHeight)
        scale = height(now) / height(seen);

    std::vector<Place> placed;
    for (const Place &place : seen) {
        placed.push_back({sixDecimals(place.x * scale), sixDecimals(place.y * scale)});
        if (!std::isfinite(placed.back().x) || !std::isfinite(placed.back().y)) {
            error = "the places at that scale are beyond what a scene file holds";
            return false;
        }
    }
    for (size_t i = 0; i < items.size(); ++i)
        if (scene.placeItem(items[i]->id, placed[i].x, placed[i].y)) moved += 1;
    return true;
}

} // namespace emu
