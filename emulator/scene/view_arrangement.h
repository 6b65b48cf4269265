// The Schematic arranged in one step from where the items stand in the
// world, as one of Layout's orthographic views shows them, so that the
// picker of a rig comes out in the shape of its body.
//
// Layout's items look along +Z when unturned, and a character is rigged
// facing that way (its toes, eyes and knee targets ahead of it in +Z), so
// its left side is -X. Each view is the one of Layout's orthographic views
// that shows the character from that side, turned where needed so that,
// seen from its front, its left is on the viewer's right:
//   front  (-X, Y)   Layout's Front view, looking along -Z at its face
//   side   (Z, Y)    Layout's Right view, looking along -X at its right
//                    side: its face on the right
//   top    (-X, -Z)  looking down along -Y from in front of it: its face at
//                    the bottom, its columns those of the front view
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scene/scene.h"

namespace emu {

enum class ArrangeView { Front, Side, Top };

// "front", "side", "top"; false for another word.
bool arrangeViewNamed(std::string_view word, ArrangeView &view);

struct ArrangeOptions {
    // Schematic units per unit of the world. None: the arranged items' box
    // as tall as their Schematic box now, or 10 when either has no height.
    std::optional<double> scale = std::nullopt;
    // None: the scene's FirstFrame.
    std::optional<double> frame = std::nullopt;
};

// Places each item of `ids` at its world position seen from `view`, times
// the scale; a bone at the middle of its length, so that bones that share a
// base (a pair of hips) stand apart. No IDs: the selection, or every item when nothing is selected,
// leaving out locked items; named items are placed even when locked. Places
// are rounded to the six decimals a SchematicPosition line holds. False
// with `error`, changing nothing, for an unknown ID, a scale that is not a
// positive finite number, a frame that is not finite or no item to arrange.
// `moved` counts the items whose place changed.
bool arrangeFromView(Scene &scene, ArrangeView view, const std::vector<uint32_t> &ids, const ArrangeOptions &options,
                     size_t &moved, std::string &error);

} // namespace emu
