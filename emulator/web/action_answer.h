// Panel pixels as the server sends them. The body of POST /api/action's
// answer: the session's reply as JSON and, when the page asked with
// ?since=FRAME, the panel's boxes changed after that frame, so that it draws
// them without a further request. The pixels come as base64 RGBA rows
// inside the JSON, or, asked with &pixels=binary, as raw bytes after it:
//
//   4 bytes   N, the length of the JSON text (unsigned, little-endian)
//   N bytes   the JSON answer, its "panel" listing the boxes
//   then      each box's w × h × 4 bytes of RGBA rows, in the order listed
//
// The panel stream's messages are the same with {"frame", "width",
// "height", "rects"} as their JSON: the panel's size at that frame (0 × 0
// without a panel) and its boxes. Each is built in one buffer, sized before anything is written: the
// boxes of one answer run to hundreds of kilobytes.
#pragma once

#include <cstdint>
#include <string>

#include "web/panel_changes.h"
#include "web/served_session.h"

namespace emu {

enum class PixelForm { None, Base64, Binary };

// The most panel pixels one answer carries: twice a whole editor panel. A
// page further behind gets "panel": null and asks for the boxes itself.
constexpr size_t kMaxAnsweredPixelBytes = 2 * 454 * 540 * 4;

struct ActionAnswer {
    std::string body;
    const char *contentType = "application/json";
};

// The answer to an action that got `reply`, with the boxes of `panel`
// changed after frame `since` in `form`.
ActionAnswer actionAnswer(const ActionReply &reply, PanelChanges &panel, uint64_t since, PixelForm form);

// One message of the panel stream: the boxes changed after frame `since`,
// or one box of the whole panel when they are not kept or hold more than a
// whole panel; `frame` is set to the frame they bring the page to.
std::string panelMessage(PanelChanges &panel, uint64_t since, uint64_t &frame);

} // namespace emu
