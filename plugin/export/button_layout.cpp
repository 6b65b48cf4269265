// The button layout. The arithmetic runs in double precision in a fixed order
// (difference, product, sum, truncation) and the module is compiled without
// fused multiply-add, so every processor places the buttons alike.
#include "export/button_layout.h"

#include <cmath>
#include <cstdint>

#include "host/host_services.h"
#include "host/panel_calls.h"

namespace {

constexpr double kLeastExtent = 0.0001;

struct Position {
    double x;
    double y;
};

// The item's place in the Schematic view; 0, 0 when the host cannot tell.
Position positionOf(const LWInterfaceInfo *info, LWItemID item) {
    Position position{0.0, 0.0};
    schematicPosition(info, item, &position.x, &position.y);
    return position;
}

int32_t buttonWidth(LWPanelID panel, const Tab *tab, LWItemID item) {
    int32_t width = 0;
    if (tab->buttonText != 0 && tab->fitTextSize != 0) {
        const char *name = itemName(item);
        int measured = textWidth(panel, name != nullptr ? name : "");
        width = measured < INT32_MAX ? measured + 1 : INT32_MAX;
    }
    return width < tab->buttonWidth ? tab->buttonWidth : width;
}

} // namespace

int32_t truncateToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value <= -2147483648.0) return INT32_MIN;
    if (value >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(value);
}

void layoutTab(LWPanelID panel, Tab *tab) {
    if (tab == nullptr || tab->items == nullptr || tab->items->count <= 0) return;
    const LWInterfaceInfo *info = freshInterfaceInfo();
    // Without positions there is nothing to lay out.
    Position first{0.0, 0.0};
    if (!schematicPosition(info, payloadAt(tab->items, 0)->id, &first.x, &first.y)) return;

    double minX = first.x, maxX = first.x, minY = first.y, maxY = first.y;
    for (TabItem *item : payloads(tab->items)) {
        Position p = positionOf(info, item->id);
        if (p.x < minX) minX = p.x;
        if (p.x > maxX) maxX = p.x;
        if (p.y > maxY) maxY = p.y;
        if (p.y < minY) minY = p.y;
        item->width = buttonWidth(panel, tab, item->id);
    }

    double dX = std::fabs(maxX - minX);
    if (dX == 0.0) dX = kLeastExtent;
    double dY = std::fabs(maxY - minY);
    if (dY == 0.0) dY = kLeastExtent;
    const double scaleX = static_cast<double>(tab->width) / dX;
    const double scaleY = static_cast<double>(tab->height) / dY;

    for (TabItem *item : payloads(tab->items)) {
        Position p = positionOf(info, item->id);
        double difference = p.x - minX;
        double product = scaleX * difference;
        item->x = truncateToInt32(product + static_cast<double>(tab->left));
        difference = maxY - p.y;
        product = scaleY * difference;
        item->y = truncateToInt32(product + static_cast<double>(tab->marginTop));
        if (item->x < 0) item->x = 0;
        if (item->y < 0) item->y = 0;
    }
}
