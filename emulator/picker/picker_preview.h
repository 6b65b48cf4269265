// A picker drawn as the picker tool shows it to the animator: a strip of tab
// headers with the shown tab marked, then the tab's page with one button per
// item: a filled rectangle in its colour (in its selection colour while its
// item is selected), a one-pixel frame and its text centred and clipped to
// it. Buttons that name no item of the scene are crossed out in red.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "picker/picker_file.h"
#include "ui/font.h"
#include "ui/raster.h"

namespace emu {

// Larger pages are cut off at this size.
constexpr int kMaxPreviewSide = 8192;
// Space right of and below the farthest button.
constexpr int kPreviewMargin = 8;

struct PreviewOptions {
    std::string tab;  // the tab shown; empty: the first
    bool all = false; // every tab, one page below the other
    std::unordered_set<std::string> selected;
    // When set, a button whose item name is none of these is marked broken.
    const std::unordered_set<std::string> *sceneNames = nullptr;
    // False leaves Preview::buttons empty, for a caller that only wants the
    // image (a million buttons take 40 MB).
    bool listButtons = true;
};

// A button as drawn, in image coordinates.
struct PreviewButton {
    size_t tab = 0, item = 0; // indices into the picker
    int x = 0, y = 0, w = 0, h = 0;
    bool selected = false; // drawn in scol
    bool broken = false;
};

struct PreviewTab {
    size_t tab = 0;
    int top = 0;     // of its header strip in the image
    int pageTop = 0; // of its page
    int pageHeight = 0;
};

struct Preview {
    Raster image{0, 0};
    std::vector<PreviewTab> tabs;       // in drawing order
    std::vector<PreviewButton> buttons; // in drawing order: a later one lies over an earlier one
};

// Texts are drawn and measured in `font`. False with `error` when
// `options.tab` names no tab. A picker without tabs draws an empty strip.
bool drawPreview(const PickerFile &picker, const PreviewOptions &options, Font &font, Preview &preview,
                 std::string &error);

// The topmost button at an image point, or null.
const PreviewButton *buttonAt(const Preview &preview, int x, int y);

// The first item of that name in the first tab of that name; null when none.
const PickerItem *findItem(const PickerFile &picker, const std::string &tab, const std::string &name);

// The names of the buttons drawn in scol under `options.selected`, over
// every tab whatever `options.tab` says, each once, in tab and item order.
std::vector<std::string> selectedButtons(const PickerFile &picker, const PreviewOptions &options);

} // namespace emu
