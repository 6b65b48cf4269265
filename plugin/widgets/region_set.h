// Canvas regions: rectangles of the editor panel, each with an off-screen
// raster, a widget state and up to four handlers. The RegionSet routes panel
// mouse events to the region that owns the current press, delivers
// RegionMessages and copies the rasters to the panel.
#pragma once

#include "lwpanel.h"
#include "lwraster.h"

struct Region;

// Modifier keys as the panel's key callbacks track them.
struct ModifierKeys {
    int ctrl;
    int alt;
    int shift;
};

// What a mouse handler is told about the press: held events handled before
// this one, and the modifier keys held at this event. Handlers only read it.
struct PressState {
    int pressCount;
    int ctrl;
    int alt;
    int shift;
};

// Answers a RegionMessage; 1 exactly when it set the region's `dirty`.
typedef int RegionMessageHandler(Region *region, int code, void *param);
// One mouse event of a press the region owns, in region coordinates (not
// clipped to the region). A result of 1 makes the next held event a new press.
typedef int RegionMouseHandler(LWPanelID panel, Region *region, int flags, int localX, int localY,
                               const PressState *press);
// Draws the whole region into its raster, which starts at 0,0; the result is
// ignored.
typedef int RegionDrawHandler(LWPanelID panel, LWRasterID raster, void *userData, int id, int x, int y, int width,
                              int height);
typedef void RegionDestroyHandler(void *userData);

struct Region {
    int id;
    int x, y;
    int width, height;
    int dirty;
    RegionMessageHandler *messageHandler; // null: messages contribute 0
    RegionMouseHandler *mouseHandler;     // null: events are not handled
    RegionDrawHandler *drawHandler;       // null: never drawn
    RegionDestroyHandler *destroyHandler; // null: nothing to release
    void *userData;                       // the widget state
};

// One row of a region table; the table ends at the first row whose width is
// 0 or less. `userData` is not taken.
struct RegionSpec {
    int id;
    int x, y;
    int width, height;
    int dirty;
    RegionMessageHandler *messageHandler;
    RegionMouseHandler *mouseHandler;
    RegionDrawHandler *drawHandler;
    RegionDestroyHandler *destroyHandler;
    void *userData;
};

struct RegionSet {
    LWPanelID panel;
    Region *regions;
    LWRasterID *rasters;
    int count;
    int active;     // region that owns the current press; -1 none
    int pressCount; // held events handled since the press began
    ModifierKeys captured;
    ModifierKeys live;
};

enum RegionMessage {
    RM_INIT = 0,
    RM_LINK = 1, // Region *: scroll bars only
    RM_REFRESH = 2,
    RM_END_DRAG = 3,
    RM_SET_TOP = 4, // int *
    RM_GET_TOP = 5, // int *
    RM_SET_SELECTION = 8,
    RM_GET_SELECTION = 9,
    RM_GET_COUNT = 11,
    RM_GET_VISIBLE_ROWS = 13,
    RM_GET_CHECKS = 16,  // SlotList **: check lists only
    RM_RESET_CHECKS = 17 // check lists only: one clear check per row, sent whenever the rows change
};

// Builds the regions of `table` with a raster each. `set` is zero-filled
// storage from `new RegionSet{}`, or null to have one allocated; either way
// destroyRegionSet deletes it.
RegionSet *buildRegionSet(const RegionSpec *table, LWPanelID panel, RegionSet *set);
// RM_INIT to every region with a message handler, then every region with a
// draw handler draws into its raster; nothing reaches the panel and every
// region stays dirty. Done once the widget states are attached.
void startRegionSet(RegionSet *set);
// One panel mouse event, panel coordinates.
void dispatchMouse(RegionSet *set, int flags, int x, int y);
// Mode 0 redraws the dirty regions, mode 1 all; both clear every `dirty`.
void redrawRegions(RegionSet *set, int mode);
// To region `target`, or to all with -1; redraws the dirty regions when any
// handler reported a change.
void sendRegionMessage(RegionSet *set, int target, int code, void *param);
// Copies every raster to the panel without drawing.
void presentRegions(RegionSet *set);
// Destroy handlers, rasters, arrays and the set itself.
void destroyRegionSet(RegionSet *set);
