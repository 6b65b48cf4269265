// The screen registries and the display metrics.
#include "ui/screen.h"

#include "ui/panel_surface.h"
#include "ui/raster.h"

namespace emu {

namespace {
constexpr LWDisplayMetrics kDefaultDisplay{1920, 1080, 1, 1, 16777216, 24, 14, 11};
} // namespace

Screen::Screen() : display_(kDefaultDisplay) { setTextHeight(kDefaultDisplay.textHeight); }

Screen::~Screen() {
    while (!created_.empty()) {
        Panel *panel = created_.back();
        releasePanel(panel);
        delete panel;
    }
    for (Raster *raster : liveRasters_) delete raster;
    liveRasters_.clear();
}

void Screen::setDisplaySize(int width, int height) {
    display_.width = width;
    display_.height = height;
}

void Screen::setTextHeight(int textHeight) {
    font_.setTextHeight(textHeight);
    display_.textHeight = font_.textHeight();
    display_.textAscent = font_.ascent();
}

Panel *Screen::shownPanel() const {
    for (auto it = created_.rbegin(); it != created_.rend(); ++it)
        if ((*it)->state.isOpen) return *it;
    return nullptr;
}

void Screen::releasePanel(Panel *panel) { std::erase(created_, panel); }

} // namespace emu
