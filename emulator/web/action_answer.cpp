// The answer's JSON is small and put together from pieces; the pixels are
// copied once, from the kept boxes into the body.
#include "web/action_answer.h"

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "web/base64.h"

namespace emu {

namespace {

using json = nlohmann::json;

// The reply's fields, without the closing brace.
std::string replyHead(const ActionReply &reply) {
    json body;
    body["ok"] = reply.ok;
    if (!reply.ok) body["message"] = reply.message;
    body["version"] = reply.version;
    if (!reply.waiting.empty()) body["waiting"] = reply.waiting;
    std::string text = body.dump(-1, ' ', false, json::error_handler_t::replace);
    text.pop_back();
    return text;
}

struct Box {
    PanelBox place;
    std::shared_ptr<const Raster> pixels;
    size_t bytes() const { return static_cast<size_t>(place.w) * static_cast<size_t>(place.h) * 4; }
};

// A whole editor panel's pixels.
constexpr size_t kWholePanelBytes = kMaxAnsweredPixelBytes / 2;

// The boxes changed after `since` (and the panel's size then); false when
// one was dropped meanwhile or they hold more than `most` bytes.
bool answeredBoxes(PanelChanges &panel, uint64_t since, uint64_t &frame, std::vector<Box> &boxes, size_t most,
                   int *width = nullptr, int *height = nullptr) {
    size_t total = 0;
    int w = 0, h = 0;
    std::vector<PanelBox> places = panel.changesSince(since, frame, w, h);
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
    for (const PanelBox &place : places) {
        Box box{place, panel.boxPixels(place.id)};
        total += box.bytes();
        if (box.pixels == nullptr || total > most) return false;
        boxes.push_back(std::move(box));
    }
    return true;
}

std::string boxPlace(const PanelBox &box) {
    return "{\"x\":" + std::to_string(box.x) + ",\"y\":" + std::to_string(box.y) + ",\"w\":" + std::to_string(box.w) +
           ",\"h\":" + std::to_string(box.h);
}

// The boxes' places as JSON list elements.
std::string boxList(const std::vector<Box> &boxes) {
    std::string text;
    for (size_t i = 0; i < boxes.size(); ++i) text += (i > 0 ? "," : "") + boxPlace(boxes[i].place) + "}";
    return text;
}

// The length of `text`, `text`, then the boxes' pixels.
std::string binaryMessage(const std::string &text, const std::vector<Box> &boxes) {
    size_t pixels = 0;
    for (const Box &box : boxes) pixels += box.bytes();
    std::string body(4 + text.size() + pixels, '\0');
    auto length = static_cast<uint32_t>(text.size());
    for (int i = 0; i < 4; ++i) body[static_cast<size_t>(i)] = static_cast<char>(length >> (8 * i) & 0xFF);
    char *out = std::copy(text.begin(), text.end(), body.data() + 4);
    for (const Box &box : boxes) {
        std::memcpy(out, box.pixels->rgba(), box.bytes());
        out += box.bytes();
    }
    return body;
}

} // namespace

ActionAnswer actionAnswer(const ActionReply &reply, PanelChanges &panel, uint64_t since, PixelForm form) {
    std::string head = replyHead(reply);
    if (form == PixelForm::None) return ActionAnswer{head + "}", "application/json"};

    uint64_t frame = 0;
    std::vector<Box> boxes;
    if (!answeredBoxes(panel, since, frame, boxes, kMaxAnsweredPixelBytes)) {
        head += ",\"panel\":null}";
        boxes.clear();
    } else {
        head += ",\"panel\":{\"frame\":" + std::to_string(frame) + ",\"rects\":[";
    }
    bool listed = head.back() != '}';

    if (form == PixelForm::Base64) {
        // Each box is its place, then "rgba":"…" with its pixels written in place.
        std::vector<std::string> places;
        size_t size = head.size() + 3;
        for (size_t i = 0; i < boxes.size(); ++i) {
            places.push_back((i > 0 ? "," : "") + boxPlace(boxes[i].place) + ",\"rgba\":\"");
            size += places.back().size() + base64Size(boxes[i].bytes()) + 2;
        }
        std::string body(listed ? size : head.size(), '\0');
        char *out = body.data();
        auto put = [&out](const std::string &text) { out = std::copy(text.begin(), text.end(), out); };
        put(head);
        if (listed) {
            for (size_t i = 0; i < boxes.size(); ++i) {
                put(places[i]);
                out = base64Into(boxes[i].pixels->rgba(), boxes[i].bytes(), out);
                put("\"}");
            }
            put("]}}");
        }
        body.resize(static_cast<size_t>(out - body.data()));
        return ActionAnswer{std::move(body), "application/json"};
    }

    std::string text = head;
    if (listed) text += boxList(boxes) + "]}}";
    return ActionAnswer{binaryMessage(text, boxes), "application/octet-stream"};
}

std::string panelMessage(PanelChanges &panel, uint64_t since, uint64_t &frame) {
    std::vector<Box> boxes;
    int width = 0, height = 0;
    if (!answeredBoxes(panel, since, frame, boxes, kWholePanelBytes, &width, &height)) {
        boxes.clear();
        // A box dropped while it was read: no progress, the next message tries again.
        if (!answeredBoxes(panel, 0, frame, boxes, std::numeric_limits<size_t>::max(), &width, &height)) {
            boxes.clear();
            frame = since;
        }
    }
    return binaryMessage("{\"frame\":" + std::to_string(frame) + ",\"width\":" + std::to_string(width) +
                             ",\"height\":" + std::to_string(height) + ",\"rects\":[" + boxList(boxes) + "]}",
                         boxes);
}

} // namespace emu
