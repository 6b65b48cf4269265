/*
 * Holds one shared display record, whose text metrics are copied from the shared font.
 */
#include "ui/display.h"

#include "ui/font.h"

namespace emu {

namespace {
constexpr LWDisplayMetrics kDefaultDisplay{1920, 1080, 1, 1, 16777216, 24, 14, 11};
LWDisplayMetrics metrics = kDefaultDisplay;
} // namespace

LWDisplayMetrics &displayMetrics() { return metrics; }

void setDisplaySize(int width, int height) {
    metrics.width = width;
    metrics.height = height;
}

void setTextHeight(int textHeight) {
    Font::shared().setTextHeight(textHeight);
    // Read back, since the font raises heights below 1 to 1.
    metrics.textHeight = Font::shared().textHeight();
    metrics.textAscent = Font::shared().ascent();
}

void resetDisplay() {
    metrics = kDefaultDisplay;
    // Assigning the defaults alone would leave the font at its previous size.
    setTextHeight(kDefaultDisplay.textHeight);
}

} // namespace emu
