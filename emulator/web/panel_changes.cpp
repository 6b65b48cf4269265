// Changed boxes by tiles: the panel is cut into 32 × 32 tiles, changed tiles
// next to each other in a tile row make one box, and boxes of equal columns
// in consecutive rows merge.
#include "web/panel_changes.h"

#include <cstring>

#include "ui/png_writer.h"

namespace emu {

namespace {

constexpr int kTile = 32;
constexpr size_t kKeptFrames = 512;

bool tileChanged(const Raster &a, const Raster &b, int tx, int ty) {
    int x = tx * kTile, y = ty * kTile;
    int w = std::min(kTile, a.width() - x), h = std::min(kTile, a.height() - y);
    for (int row = y; row < y + h; ++row) {
        size_t offset = (static_cast<size_t>(row) * static_cast<size_t>(a.width()) + static_cast<size_t>(x)) * 4;
        if (std::memcmp(a.rgba() + offset, b.rgba() + offset, static_cast<size_t>(w) * 4) != 0) return true;
    }
    return false;
}

} // namespace

std::vector<PanelBox> PanelChanges::diff(const Raster &pixels) const {
    std::vector<PanelBox> boxes;
    int columns = (pixels.width() + kTile - 1) / kTile, rows = (pixels.height() + kTile - 1) / kTile;
    std::vector<PanelBox> above; // boxes of the previous tile row, still open for merging
    for (int ty = 0; ty < rows; ++ty) {
        std::vector<PanelBox> here;
        for (int tx = 0; tx < columns; ++tx) {
            if (!tileChanged(pixels, *seen_, tx, ty)) continue;
            int x = tx * kTile, y = ty * kTile;
            int w = std::min(kTile, pixels.width() - x), h = std::min(kTile, pixels.height() - y);
            if (!here.empty() && here.back().x + here.back().w == x)
                here.back().w += w;
            else
                here.push_back({x, y, w, h, 0});
        }
        std::vector<PanelBox> open;
        for (PanelBox &box : here) {
            bool merged = false;
            for (PanelBox &old : above)
                if (old.x == box.x && old.w == box.w && old.y + old.h == box.y) {
                    old.h += box.h;
                    open.push_back(old);
                    old.w = 0; // taken on
                    merged = true;
                }
            if (!merged) open.push_back(box);
        }
        for (const PanelBox &old : above)
            if (old.w > 0) boxes.push_back(old);
        above = open;
    }
    boxes.insert(boxes.end(), above.begin(), above.end());
    return boxes;
}

uint64_t PanelChanges::keep(const Raster &source, PanelBox box) {
    auto stored = std::make_shared<Stored>();
    box.id = nextBox_++;
    stored->box = box;
    stored->pixels.resize(box.w, box.h);
    copyRect(source, box.x, box.y, stored->pixels, 0, 0, box.w, box.h);
    boxes_[box.id] = stored;
    return box.id;
}

bool PanelChanges::update(const Raster *pixels) {
    std::lock_guard lock(mutex_);
    if (pixels == nullptr) {
        if (seen_ == nullptr) return false;
        seen_.reset();
        frame_ += 1;
        resetFrame_ = frame_;
        frames_.clear();
        boxes_.clear();
        return true;
    }
    bool reset = seen_ == nullptr || seen_->width() != pixels->width() || seen_->height() != pixels->height();
    std::vector<PanelBox> changed;
    if (!reset) {
        changed = diff(*pixels);
        if (changed.empty()) return false;
    }
    frame_ += 1;
    if (reset) {
        resetFrame_ = frame_;
        frames_.clear();
        boxes_.clear();
        changed = {PanelBox{0, 0, pixels->width(), pixels->height(), 0}};
    }
    Frame frame{frame_, {}};
    for (const PanelBox &box : changed) frame.boxes.push_back(keep(*pixels, box));
    frames_.push_back(std::move(frame));
    while (frames_.size() > kKeptFrames) {
        for (uint64_t id : frames_.front().boxes) boxes_.erase(id);
        frames_.pop_front();
    }
    // Only the changed boxes differ from what was seen.
    if (reset)
        seen_ = std::make_unique<Raster>(*pixels);
    else
        for (const PanelBox &box : changed) copyRect(*pixels, box.x, box.y, *seen_, box.x, box.y, box.w, box.h);
    return true;
}

uint64_t PanelChanges::frame() const {
    std::lock_guard lock(mutex_);
    return frame_;
}

std::vector<PanelBox> PanelChanges::changesSince(uint64_t since, uint64_t &frame) {
    int width = 0, height = 0;
    return changesSince(since, frame, width, height);
}

std::vector<PanelBox> PanelChanges::changesSince(uint64_t since, uint64_t &frame, int &width, int &height) {
    std::lock_guard lock(mutex_);
    frame = frame_;
    width = seen_ != nullptr ? seen_->width() : 0;
    height = seen_ != nullptr ? seen_->height() : 0;
    std::vector<PanelBox> boxes;
    if (seen_ == nullptr || since >= frame_) return boxes;
    bool kept = since + 1 >= resetFrame_ && !frames_.empty() && frames_.front().number <= since + 1;
    if (!kept) {
        if (fullBoxFrame_ != frame_ || boxes_.find(fullBox_) == boxes_.end()) {
            fullBox_ = keep(*seen_, PanelBox{0, 0, seen_->width(), seen_->height(), 0});
            fullBoxFrame_ = frame_;
            if (!frames_.empty()) frames_.back().boxes.push_back(fullBox_); // dropped with the frame
        }
        boxes.push_back(boxes_[fullBox_]->box);
        return boxes;
    }
    for (const Frame &kept : frames_) {
        if (kept.number <= since) continue;
        for (uint64_t id : kept.boxes)
            if (id != fullBox_ || fullBoxFrame_ != kept.number) boxes.push_back(boxes_[id]->box);
    }
    return boxes;
}

std::shared_ptr<const Raster> PanelChanges::boxPixels(uint64_t id) {
    std::lock_guard lock(mutex_);
    auto found = boxes_.find(id);
    if (found == boxes_.end()) return nullptr;
    return std::shared_ptr<const Raster>(found->second, &found->second->pixels);
}

std::vector<uint8_t> PanelChanges::boxPng(uint64_t id) {
    std::shared_ptr<Stored> stored;
    {
        std::lock_guard lock(mutex_);
        auto found = boxes_.find(id);
        if (found == boxes_.end()) return {};
        stored = found->second;
        if (!stored->png.empty()) return stored->png;
    }
    std::vector<uint8_t> png = encodePng(stored->pixels);
    std::lock_guard lock(mutex_);
    stored->png = png;
    return png;
}

std::vector<uint8_t> PanelChanges::fullPng() {
    std::unique_ptr<Raster> copy;
    {
        std::lock_guard lock(mutex_);
        if (seen_ == nullptr) return {};
        copy = std::make_unique<Raster>(*seen_);
    }
    return encodePng(*copy);
}

} // namespace emu
