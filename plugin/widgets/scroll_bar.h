// A vertical scroll bar beside a list region: it reads the list's count,
// visible rows and first row through the list's message handler, sizes its
// thumb from them and sets the first row with RM_SET_TOP when dragged or paged.
#pragma once

#include "widgets/region_set.h"

struct ScrollBar {
    int width;       // region width, copied at RM_INIT
    int trackLength; // region height
    int thumbPos;    // from the top of the bar
    int thumbSize;
    int count;       // the list's rows, as last read
    int visibleRows; // rows that fit, as last read
    int top;         // the list's first row, as last read or set
    int dragMode;    // ScrollDragMode
    int grabOffset;  // pointer offset inside the thumb at the start of a drag
    Region *list;    // the linked list region
};

// Colour roles, as host panel colour indices.
constexpr int kScrollBarTrackColour = 4149;
constexpr int kScrollBarThumbFaceColour = 4173;
constexpr int kScrollBarHighlightColour = 4174; // thumb's top and left edges, lower line of each grip pair
constexpr int kScrollBarShadowColour = 4151;    // thumb's bottom and right edges
constexpr int kScrollBarGripColour = 4172;      // upper line of each grip pair

enum ScrollDragMode { SCROLL_IDLE = 0, SCROLL_THUMB = 1, SCROLL_PAGE_UP = 2, SCROLL_PAGE_DOWN = 3 };

RegionMessageHandler scrollBarMessage;
RegionMouseHandler scrollBarMouse;
RegionDrawHandler scrollBarDraw;
