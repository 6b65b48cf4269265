// The panel's pixels as the page receives them: each time the session has
// run, the framebuffer is compared with the pixels seen last, and the boxes
// that changed become a new frame. A page that has frame F asks for the
// boxes after F and draws them in order; a page too far behind gets one box
// of the whole panel. Written by the session thread, read by the HTTP
// threads; PNGs are encoded by the reader, once per box.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "ui/raster.h"

namespace emu {

struct PanelBox {
    int x = 0, y = 0, w = 0, h = 0;
    uint64_t id = 0; // served as /api/panel/rect/ID.png
};

class PanelChanges {
  public:
    // Compares `pixels` (null: no panel) with what was seen last; true when
    // a new frame was recorded.
    bool update(const Raster *pixels);

    uint64_t frame() const;
    // The boxes changed after frame `since`, oldest first: every box of the
    // frames after it, or one box of the whole panel when those frames are
    // no longer kept; none when `since` is the current frame.
    std::vector<PanelBox> changesSince(uint64_t since, uint64_t &frame);
    // The same, with the panel's size at that frame (0 × 0 without a panel).
    std::vector<PanelBox> changesSince(uint64_t since, uint64_t &frame, int &width, int &height);
    // A box's pixels; null for a box no longer kept.
    std::shared_ptr<const Raster> boxPixels(uint64_t id);
    // A box's pixels as PNG; empty for a box no longer kept.
    std::vector<uint8_t> boxPng(uint64_t id);
    // The whole panel now; empty without a panel.
    std::vector<uint8_t> fullPng();

  private:
    struct Stored {
        PanelBox box;
        Raster pixels{0, 0};
        std::vector<uint8_t> png;
    };
    struct Frame {
        uint64_t number;
        std::vector<uint64_t> boxes;
    };

    std::vector<PanelBox> diff(const Raster &pixels) const;
    uint64_t keep(const Raster &source, PanelBox box);

    mutable std::mutex mutex_;
    std::unique_ptr<Raster> seen_; // the pixels of the current frame
    uint64_t frame_ = 0;
    uint64_t resetFrame_ = 0; // frames before this one belong to another panel or size
    uint64_t nextBox_ = 1;
    uint64_t fullBoxFrame_ = 0, fullBox_ = 0;
    std::deque<Frame> frames_;
    std::map<uint64_t, std::shared_ptr<Stored>> boxes_;
};

} // namespace emu
