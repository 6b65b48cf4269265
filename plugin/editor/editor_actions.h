// What the editor's controls and list hooks do.
#pragma once

#include "editor/editor_panel.h"

// The event callback of all 18 controls.
void onControlEvent(LWControl *control, void *editor);

// Tab list hooks.
int tabCount(void *editor);
const char *tabRowText(void *editor, int row);
int drawTabListHeader(void *editor, int x, int y, int width, int height, LWRasterID raster);
int tabSelected(void *editor, int row, int x);
int tabMoved(void *editor, int fromRow, int toRow);

// Item list hooks.
int itemCount(void *editor);
const char *itemCellText(void *editor, int row, int column);
int drawItemListHeader(void *editor, int x, int y, int width, int height, int column, LWRasterID raster);
int drawItemCell(void *editor, int row, int column, int x, int y, int width, int height, LWRasterID raster);
int itemListClicked(void *editor, int row, int column, int x, int y, int columnWidth, int rowHeight, SlotList *checks);
