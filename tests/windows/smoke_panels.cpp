// Panels and controls as plain records; rasters as sizes only. The module
// holds only the handles and the LWControl records it was given; everything
// it passes in is copied.
#include "smoke_panels.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// One width for every glyph, so layout never depends on a font: "Add Select Item" has 15
// characters and measures 105 pixels on either platform.
constexpr int kGlyphWidth = 7;
constexpr int kTextHeight = 14;
// Counts the terminator, so a text control keeps at most 259 bytes.
constexpr int kTextBufferSize = 260;

// One control, owned by its panel through a unique_ptr. The module holds the address of `record`,
// which stays put when the panel's vector grows.
struct SmokeControl {
    LWControl record; // first, so the module's pointer is the control's
    std::string label;
    bool text = false;               // an "EditControl": its value is a string
    // Indexed directly by the CTL_ tag. The CTL_VALUE slot serves controls that are not text; a
    // text control's value lives in `value` instead.
    int geometry[CTL_HOTH + 1] = {}; // x, y, w, h, value, hot x, y, w, h
    char value[kTextBufferSize] = {};
    // Null until the module sets CTL_EVENT; pressControl passes over a control without one.
    LWCtlEventFunc *event = nullptr;
    void *userData = nullptr;
};

// One panel with the controls it owns. The hooks stay null until panelSet stores them, so each is
// tested before it is called.
struct SmokePanel {
    std::vector<std::unique_ptr<SmokeControl>> controls;
    int geometry[PAN_H + 1] = {};
    void *userData = nullptr;
    LWPanDrawFunc *draw = nullptr;
    LWPanHookFunc *open = nullptr;
    LWPanHookFunc *close = nullptr;
};

// Owns every panel. A panel's handle is its heap address, which survives growth of this vector;
// the last entry is the newest panel, the one pressControl searches.
std::vector<std::unique_ptr<SmokePanel>> panels;

// Compares the handle with the live panels and never dereferences it, so a null or already
// destroyed handle gives null.
SmokePanel *panelOf(LWPanelID id) {
    for (const std::unique_ptr<SmokePanel> &panel : panels)
        if (reinterpret_cast<LWPanelID>(panel.get()) == id) return panel.get();
    return nullptr;
}

// Valid only for records made by addControl: the cast relies on `record` lying at offset zero.
SmokeControl *controlOf(LWControl *control) { return reinterpret_cast<SmokeControl *>(control); }

// A text control copies its string into the caller's buffer, cut to fit and terminated: with
// bufLen 4, "hello" arrives as "hel". A tag that matches no branch leaves `value` as it was.
void controlGet(LWControl *record, int tag, LWValue *value) {
    SmokeControl *control = controlOf(record);
    if (tag == CTL_VALUE && control->text) {
        // A bufLen of zero would wrap around in the subtraction below and allow an unbounded copy.
        if (value->str.buf == nullptr || value->str.bufLen <= 0) return;
        const size_t room = static_cast<size_t>(value->str.bufLen) - 1;
        const size_t length = std::min(std::strlen(control->value), room);
        std::memcpy(value->str.buf, control->value, length);
        value->str.buf[length] = '\0';
    } else if (tag >= 0 && tag <= CTL_HOTH) {
        value->intv.value = control->geometry[tag];
    } else if (tag == CTL_USERDATA) {
        value->intv.ptr = control->userData;
    }
}

// Only stores; the event callback is not run, so setting a value from inside a callback cannot
// recurse.
void controlSet(LWControl *record, int tag, LWValue *value) {
    SmokeControl *control = controlOf(record);
    if (tag == CTL_VALUE && control->text) {
        if (value->str.buf == nullptr) return;
        // A negative bufLen becomes 0 before the cast, which would otherwise make it huge. A
        // bufLen of 260 or more gives 259, leaving room for the terminator.
        const size_t limit = std::min(static_cast<size_t>(std::max(value->str.bufLen, 0)), sizeof control->value - 1);
        // The search stops at `limit`, so text without a terminator is not read past the length
        // the caller stated.
        const void *end = std::memchr(value->str.buf, '\0', limit);
        const size_t length =
            end != nullptr ? static_cast<size_t>(static_cast<const char *>(end) - value->str.buf) : limit;
        std::memcpy(control->value, value->str.buf, length);
        control->value[length] = '\0';
    } else if (tag >= 0 && tag <= CTL_HOTH) {
        control->geometry[tag] = value->intv.value;
    } else if (tag == CTL_EVENT) {
        control->event = reinterpret_cast<LWCtlEventFunc *>(value->intv.ptr);
    } else if (tag == CTL_USERDATA) {
        control->userData = value->intv.ptr;
    }
}

void controlDraw(LWControl *, int) {}

int textWidth(LWPanelID, const char *text) {
    return text != nullptr ? kGlyphWidth * static_cast<int>(std::strlen(text)) : 0;
}

// The active part's width: pixels for areas and buttons, characters for
// text fields, fixed widths for numbers and check boxes.
int activeWidth(const LWPanControlDesc *desc) {
    // Without a description the control is only as wide as its label.
    if (desc == nullptr) return 0;
    switch (desc->type) {
    // A field of 30 characters takes 210 pixels.
    case LWT_STRING: return desc->width * kGlyphWidth;
    case LWT_INTEGER: return 64;
    case LWT_BOOLEAN: return 16;
    default: return desc->width;
    }
}

LWPanelID panelCreate(const char *, void *) {
    panels.push_back(std::make_unique<SmokePanel>());
    return reinterpret_cast<LWPanelID>(panels.back().get());
}

// Frees the panel's controls with it, so every LWControl pointer obtained from it becomes invalid.
// The close hook is not run, and an unknown handle removes nothing.
void panelDestroy(LWPanelID id) {
    std::erase_if(panels,
                  [id](const std::unique_ptr<SmokePanel> &p) { return reinterpret_cast<LWPanelID>(p.get()) == id; });
}

// Returns as soon as the open hook and one draw have run, without waiting for input. This lets the
// session press controls after the module's options call has come back. An unknown handle gives 0.
int panelOpen(LWPanelID id, int) {
    SmokePanel *panel = panelOf(id);
    if (panel == nullptr) return 0;
    if (panel->open != nullptr) panel->open(id, panel->userData);
    if (panel->draw != nullptr) panel->draw(id, panel->userData, DR_RENDER);
    return 1;
}

int panelHandle(LWPanelID, int) { return 0; }

void panelDraw(LWPanelID id, int mode) {
    SmokePanel *panel = panelOf(id);
    if (panel != nullptr && panel->draw != nullptr) panel->draw(id, panel->userData, mode);
}

// Runs the hook only; the panel and its controls stay in the list until panelDestroy.
void panelClose(LWPanelID id) {
    SmokePanel *panel = panelOf(id);
    if (panel != nullptr && panel->close != nullptr) panel->close(id, panel->userData);
}

void panelGet(LWPanelID id, int tag, void *value) {
    SmokePanel *panel = panelOf(id);
    if (panel == nullptr || value == nullptr) return;
    if (tag >= PAN_X && tag <= PAN_H) *static_cast<int *>(value) = panel->geometry[tag];
}

// What `value` means depends on the tag: for the geometry tags it points to an int to be copied,
// for the others it is itself the pointer or function to keep.
void panelSet(LWPanelID id, int tag, void *value) {
    SmokePanel *panel = panelOf(id);
    if (panel == nullptr) return;
    switch (tag) {
    case PAN_X:
    case PAN_Y:
    case PAN_W:
    case PAN_H:
        if (value != nullptr) panel->geometry[tag] = *static_cast<int *>(value);
        break;
    case PAN_USERDATA: panel->userData = value; break;
    case PAN_USERDRAW: panel->draw = reinterpret_cast<LWPanDrawFunc *>(value); break;
    case PAN_USEROPEN: panel->open = reinterpret_cast<LWPanHookFunc *>(value); break;
    case PAN_USERCLOSE: panel->close = reinterpret_cast<LWPanHookFunc *>(value); break;
    default: break; // keys and the mouse: this host sends no events
    }
}

// Sizes the control from its label and description; x and y start at 0. The returned record
// belongs to the panel and is valid until panelDestroy.
LWControl *addControl(LWPanelID id, const char *typeName, LWPanControlDesc *desc, const char *label) {
    SmokePanel *panel = panelOf(id);
    if (panel == nullptr) return nullptr;
    auto control = std::make_unique<SmokeControl>();
    control->label = label != nullptr ? label : "";
    control->text = typeName != nullptr && std::strcmp(typeName, "EditControl") == 0;
    control->record = {controlDraw, controlGet, controlSet, nullptr};
    // One glyph of space follows the label: an integer control labelled "Size" has 28 + 7 pixels
    // of label and 64 active, so CTL_W is 99.
    const int labelWidth = textWidth(nullptr, control->label.c_str()) + kGlyphWidth;
    control->geometry[CTL_HOTW] = activeWidth(desc);
    control->geometry[CTL_HOTH] = desc != nullptr && desc->height > 0 ? desc->height : kTextHeight + 4;
    control->geometry[CTL_W] = labelWidth + control->geometry[CTL_HOTW];
    control->geometry[CTL_H] = control->geometry[CTL_HOTH];
    panel->controls.push_back(std::move(control));
    return &panel->controls.back()->record;
}

// Walks the controls in the order they were added. A null `after` gives the first; the last
// control, or one from another panel, gives null.
LWControl *nextControl(LWPanelID id, LWControl *after) {
    SmokePanel *panel = panelOf(id);
    if (panel == nullptr) return nullptr;
    bool found = after == nullptr;
    for (const std::unique_ptr<SmokeControl> &control : panel->controls) {
        if (found) return &control->record;
        // Takes effect on the next pass, so the control behind `after` is returned and not `after`
        // itself.
        found = &control->record == after;
    }
    return nullptr;
}

const LWDisplayMetrics *displayMetrics() {
    // Static, because the caller receives a pointer that must outlive this call.
    static const LWDisplayMetrics metrics = {
        .width = 1920,
        .height = 1080,
        .pixX = 1,
        .pixY = 1,
        .maxColors = 1 << 24,
        .depth = 24,
        .textHeight = kTextHeight,
        .textAscent = 11,
    };
    return &metrics;
}

void panelPixel(LWPanelID, int, int, int) {}
void panelRGBPixel(LWPanelID, int, int, int, int, int) {}
void panelLine(LWPanelID, int, int, int, int, int) {}
void panelBox(LWPanelID, int, int, int, int, int) {}
void panelRGBBox(LWPanelID, int, int, int, int, int, int, int) {}
void panelBorder(LWPanelID, int, int, int, int, int) {}
void panelText(LWPanelID, const char *, int, int, int) {}

LWDrawFuncs drawFuncs = {
    .drawPixel = panelPixel,
    .drawRGBPixel = panelRGBPixel,
    .drawLine = panelLine,
    .drawBox = panelBox,
    .drawRGBBox = panelRGBBox,
    .drawBorder = panelBorder,
    .textWidth = textWidth,
    .drawText = panelText,
    .dispMetrics = displayMetrics,
};

struct SmokeRaster {
    int width, height;
};

void rasterPixel(LWRasterID, int, int, int) {}
void rasterRGBPixel(LWRasterID, int, int, int, int, int) {}
void rasterLine(LWRasterID, int, int, int, int, int) {}
void rasterBox(LWRasterID, int, int, int, int, int) {}
void rasterRGBBox(LWRasterID, int, int, int, int, int, int, int) {}
void rasterErase(LWRasterID, int, int, int, int) {}
void rasterBorder(LWRasterID, int, int, int, int, int) {}
void rasterText(LWRasterID, const char *, int, int, int) {}

// Rasters are kept in no list: whoever creates one must hand it to rasterDestroy exactly once.
LWRasterID rasterCreate(int width, int height, int) {
    return reinterpret_cast<LWRasterID>(new SmokeRaster{width, height});
}

void rasterDestroy(LWRasterID raster) { delete reinterpret_cast<SmokeRaster *>(raster); }

void rasterToPanel(LWRasterID, int, int, LWPanelID, int, int, int, int) {}
void rasterToRaster(LWRasterID, int, int, LWRasterID, int, int, int, int) {}

} // namespace

LWPanelFuncs smokePanelFuncs = {
    .create = panelCreate,
    .destroy = panelDestroy,
    .open = panelOpen,
    .handle = panelHandle,
    .draw = panelDraw,
    .close = panelClose,
    .get = panelGet,
    .set = panelSet,
    .addControl = addControl,
    .nextControl = nextControl,
    .drawFuncs = &drawFuncs,
    .user_data = nullptr,
    .globalFun = nullptr,
};

LWRasterFuncs smokeRasterFuncs = {
    .drawPixel = rasterPixel,
    .drawRGBPixel = rasterRGBPixel,
    .drawLine = rasterLine,
    .drawBox = rasterBox,
    .drawRGBBox = rasterRGBBox,
    .eraseBox = rasterErase,
    .drawBorder = rasterBorder,
    .drawText = rasterText,
    .create = rasterCreate,
    .destroy = rasterDestroy,
    .blitPanel = rasterToPanel,
    .blitRaster = rasterToRaster,
};

// Stands in for a click: finds the control by its exact label in the newest panel and runs its
// callback without changing its value. False when there is no panel or no such control with a
// callback.
bool pressControl(const char *label) {
    if (panels.empty()) return false;
    for (const std::unique_ptr<SmokeControl> &control : panels.back()->controls) {
        if (control->label != label || control->event == nullptr) continue;
        control->event(&control->record, control->userData);
        // Leaves the loop at once, since the callback may have added controls or destroyed the
        // panel being walked.
        return true;
    }
    return false;
}
