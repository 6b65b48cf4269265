// Drawing a picker's pages with the emulator's rasters and panel font.
#include "picker/picker_preview.h"

#include <algorithm>
#include <climits>

#include "files/quoted_text.h"
#include "ui/font.h"
#include "ui/palette.h"

namespace emu {

namespace {

// Panel colour indices of the tab header strip.
constexpr int kStripColour = 4148;       // behind the headers
constexpr int kHeaderColour = 4141;      // a tab not shown
constexpr int kShownHeaderColour = 4152; // the tab shown
constexpr int kHeaderTextColour = 4139;
constexpr int kPageColour = 4142;

constexpr Rgb kButtonFrame{24, 24, 24};
constexpr Rgb kDarkText{0, 0, 0};
constexpr Rgb kLightText{255, 255, 255};
constexpr Rgb kBrokenMark{230, 30, 30};

constexpr int kHeaderPadding = 6; // left and right of a header's name
constexpr int kHeaderGap = 2;

int stripHeight(const Font &font) { return font.textHeight() + 6; }

uint8_t channel(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }
Rgb rgbOf(const PickerColour &colour) { return {channel(colour.r), channel(colour.g), channel(colour.b)}; }

// Black text on light buttons, white on dark ones.
Rgb textOn(Rgb fill) {
    int luma = 299 * fill.r + 587 * fill.g + 114 * fill.b;
    return luma >= 128000 ? kDarkText : kLightText;
}

int clampSide(long side) { return static_cast<int>(std::clamp(side, 1L, static_cast<long>(kMaxPreviewSide))); }

// Each tab's header width, measured once: --all draws the strip again above
// every page.
std::vector<int> headerWidths(const PickerFile &picker, Font &font) {
    std::vector<int> widths;
    widths.reserve(picker.tabs.size());
    for (const PickerTab &tab : picker.tabs) widths.push_back(font.textWidth(tab.name) + 2 * kHeaderPadding);
    return widths;
}

int stripWidth(const std::vector<int> &headers) {
    long width = kHeaderGap;
    for (int header : headers) width += header + kHeaderGap;
    return clampSide(width);
}

// The page holds every button plus the margin.
void pageSize(const PickerTab &tab, int &width, int &height) {
    long right = 0, bottom = 0;
    for (const PickerItem &item : tab.items) {
        right = std::max(right, static_cast<long>(item.x) + std::max(item.w, 0));
        bottom = std::max(bottom, static_cast<long>(item.y) + std::max(item.h, 0));
    }
    width = clampSide(right + kPreviewMargin);
    height = clampSide(bottom + kPreviewMargin);
}

// Headers past the image's right edge, and strips below its bottom, would
// draw nothing.
void drawStrip(const PickerFile &picker, const std::vector<int> &headers, size_t shown, int top, Font &font,
               Raster &image) {
    if (top >= image.height()) return;
    image.fillBox(0, top, image.width(), stripHeight(font), paletteColour(kStripColour));
    int x = kHeaderGap;
    for (size_t i = 0; i < picker.tabs.size() && x < image.width(); ++i) {
        const std::string &name = picker.tabs[i].name;
        int width = headers[i];
        image.fillBox(x, top + 1, width, stripHeight(font) - 1,
                      paletteColour(i == shown ? kShownHeaderColour : kHeaderColour));
        image.border(x, top + 1, width, stripHeight(font) - 1, i == shown);
        image.text(font, name, x + kHeaderPadding, top + 3, paletteColour(kHeaderTextColour));
        x += width + kHeaderGap;
    }
}

// Only the part of a button inside the image is drawn; its lines are taken
// in long so that buttons far off the page cannot overflow.
void drawButton(const PickerItem &item, long top, bool selected, bool broken, Font &font, Raster &image) {
    if (item.w <= 0 || item.h <= 0) return;
    long left = item.x, upper = top + item.y;
    long right = left + item.w, lower = upper + item.h; // past the last pixel
    long visibleLeft = std::max(left, 0L), visibleTop = std::max(upper, 0L);
    long visibleRight = std::min(right, static_cast<long>(image.width()));
    long visibleBottom = std::min(lower, static_cast<long>(image.height()));
    if (visibleLeft >= visibleRight || visibleTop >= visibleBottom) return;

    Rgb fill = rgbOf(selected ? item.scol : item.ncol);
    // The text is blended over the fill inside the visible part of the
    // button only, so that it is clipped to the button; the page keeps no
    // record of button texts (a page of a million buttons would only scan
    // it).
    PixelBox visible{static_cast<int>(visibleLeft), static_cast<int>(visibleTop), static_cast<int>(visibleRight),
                     static_cast<int>(visibleBottom)};
    image.fillBox(visible.left, visible.top, visible.right - visible.left, visible.bottom - visible.top, fill);
    if (!item.text.empty()) {
        long textX = left + (item.w - font.textWidth(item.text)) / 2;
        long textY = upper + (item.h - font.textHeight()) / 2;
        if (textX - visibleLeft > -kMaxPreviewSide && textY - visibleTop > -kMaxPreviewSide)
            image.blendText(font, item.text, static_cast<int>(textX), static_cast<int>(textY), textOn(fill), visible);
    }

    // The frame and the cross, clipped to the image by the raster.
    auto at = [](long value) {
        return static_cast<int>(std::clamp(value, -1L, static_cast<long>(kMaxPreviewSide) + 1));
    };
    int x0 = at(left), y0 = at(upper), x1 = at(right - 1), y1 = at(lower - 1);
    Rgb frame = broken ? kBrokenMark : kButtonFrame;
    image.line(x0, y0, x1, y0, frame);
    image.line(x0, y1, x1, y1, frame);
    image.line(x0, y0, x0, y1, frame);
    image.line(x1, y0, x1, y1, frame);
    if (broken && x0 == left && y0 == upper && x1 == right - 1 && y1 == lower - 1) {
        image.line(x0, y0, x1, y1, kBrokenMark);
        image.line(x0, y1, x1, y0, kBrokenMark);
    }
}

// By name, as the picker tool tells a button's item.
bool shownSelected(const PickerItem &item, const PreviewOptions &options) {
    return options.selected.count(item.name) != 0;
}

int clampToInt(long value) {
    return static_cast<int>(std::clamp(value, static_cast<long>(INT_MIN), static_cast<long>(INT_MAX)));
}

} // namespace

bool drawPreview(const PickerFile &picker, const PreviewOptions &options, Font &font, Preview &preview,
                 std::string &error) {
    std::vector<size_t> shown;
    if (options.all) {
        for (size_t i = 0; i < picker.tabs.size(); ++i) shown.push_back(i);
    } else if (!options.tab.empty()) {
        for (size_t i = 0; i < picker.tabs.size() && shown.empty(); ++i)
            if (picker.tabs[i].name == options.tab) shown.push_back(i);
        if (shown.empty()) {
            error = "the picker has no tab " + quotedText(options.tab);
            return false;
        }
    } else if (!picker.tabs.empty()) {
        shown.push_back(0);
    }

    Preview drawn;
    const std::vector<int> headers = headerWidths(picker, font);
    int width = stripWidth(headers);
    long height = shown.empty() ? stripHeight(font) : 0;
    for (size_t tab : shown) {
        int pageWidth = 0, pageHeight = 0;
        pageSize(picker.tabs[tab], pageWidth, pageHeight);
        width = std::max(width, pageWidth);
        int top = static_cast<int>(std::min(height, static_cast<long>(kMaxPreviewSide)));
        drawn.tabs.push_back({tab, top, top + stripHeight(font), pageHeight});
        height += stripHeight(font) + pageHeight;
    }
    drawn.image.resize(width, clampSide(height), paletteColour(kPageColour));
    if (shown.empty()) drawStrip(picker, headers, picker.tabs.size(), 0, font, drawn.image);

    for (const PreviewTab &page : drawn.tabs) {
        drawStrip(picker, headers, page.tab, page.top, font, drawn.image);
        const PickerTab &tab = picker.tabs[page.tab];
        for (size_t i = 0; i < tab.items.size(); ++i) {
            const PickerItem &item = tab.items[i];
            bool selected = shownSelected(item, options);
            bool broken = options.sceneNames != nullptr && options.sceneNames->count(item.name) == 0;
            drawButton(item, page.pageTop, selected, broken, font, drawn.image);
            if (options.listButtons)
                drawn.buttons.push_back({page.tab, i, item.x, clampToInt(static_cast<long>(page.pageTop) + item.y),
                                         item.w, item.h, selected, broken});
        }
    }
    preview = std::move(drawn);
    return true;
}

const PreviewButton *buttonAt(const Preview &preview, int x, int y) {
    for (auto it = preview.buttons.rbegin(); it != preview.buttons.rend(); ++it)
        if (x >= it->x && y >= it->y && static_cast<long>(x) < static_cast<long>(it->x) + it->w &&
            static_cast<long>(y) < static_cast<long>(it->y) + it->h)
            return &*it;
    return nullptr;
}

const PickerItem *findItem(const PickerFile &picker, const std::string &tab, const std::string &name) {
    for (const PickerTab &candidate : picker.tabs) {
        if (candidate.name != tab) continue;
        for (const PickerItem &item : candidate.items)
            if (item.name == name) return &item;
        return nullptr;
    }
    return nullptr;
}

std::vector<std::string> selectedButtons(const PickerFile &picker, const PreviewOptions &options) {
    std::vector<std::string> names;
    std::unordered_set<std::string> listed;
    for (const PickerTab &tab : picker.tabs)
        for (const PickerItem &item : tab.items)
            if (shownSelected(item, options) && listed.insert(item.name).second) names.push_back(item.name);
    return names;
}

} // namespace emu
