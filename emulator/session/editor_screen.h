// What the emulator knows of the module it hosts, in one place: the server
// it adds to a scene and whose blocks the scene files carry, the sizes of the
// module's name buffers, and the editor panel as the user sees it (the
// labels front ends look for, where the two lists stand and how a
// highlighted row looks). Everything else the emulator learns from the
// module through the host interface.
#pragma once

namespace emu {

// The master handler (and interface) server of the module.
constexpr char kServerName[] = "Tessarune";

// The buffer the editor's Export hands the file requester, and the one each
// character and tab name is kept in; both count the terminating zero.
constexpr int kExportNameBufferSize = 260;
constexpr int kNameBufferSize = 260;

// Labels of the editor's controls that front ends press or read.
constexpr char kTabNameLabel[] = "Tab Name";
constexpr char kExportLabel[] = "Export";

// The editor's two lists, panel coordinates. Rows are a text line plus
// kListRowPadding pixels high; the first row is the list's header.
struct ScreenBox {
    int x, y, width, height;
};
constexpr ScreenBox kTabListBox{6, 64, 120, 144};
constexpr ScreenBox kTabScrollBox{129, 64, 18, 144}; // the tab list's scroll bar
constexpr ScreenBox kItemListBox{4, 248, 420, 240};
constexpr int kListRowPadding = 4;
// The band of a highlighted tab row and the background of a checked item row.
constexpr int kHighlightColourIndex = 4152;

} // namespace emu
