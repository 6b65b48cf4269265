// Versions per part and per item, and the texts of the whole state and of
// the changes after a version, put together from them.
#include "web/published_state.h"

namespace emu {

namespace {

// Keeps the JSON text of each part and item with the version that brought it, and puts whole or
// partial replies together from them. publish() compares the new texts with the stored ones,
// stamps what differs with the next version and wakes the waiters. whole() and changesSince() read
// those stamps under the same mutex, so a reply never mixes two versions.
void appendField(std::string &out, const std::string &name, const std::string &text) {
    out += ",\"";
    out += name;
    out += "\":";
    out += text;
}

void appendField(std::string &out, const std::string &name, const std::shared_ptr<const std::string> &text) {
    appendField(out, name, *text);
}

} // namespace

bool PublishedState::publish(std::vector<StatePart> parts, const ItemTexts *items) {
    std::lock_guard lock(mutex_);
    uint64_t next = version_ + 1;
    bool changed = false;
    if (parts_.size() != parts.size()) {
        parts_.clear();
        for (StatePart &part : parts) parts_.push_back(Part{std::move(part.name), std::move(part.text), next});
        changed = true;
    } else {
        for (size_t i = 0; i < parts.size(); ++i) {
            // The pointer test spares comparing a large shared text that was handed over again.
            // Parts are matched by position and their names are not looked at, so callers must
            // keep names and order fixed.
            if (parts_[i].text == parts[i].text || *parts_[i].text == *parts[i].text) continue;
            parts_[i].text = std::move(parts[i].text);
            parts_[i].changed = next;
            changed = true;
        }
    }
    if (items != nullptr) {
        // At version 0 the items are taken whole even when there are none, so that the first
        // publish counts as a change of their number.
        if (items->texts.size() != items_.size() || version_ == 0) {
            items_ = items->texts;
            itemChanged_.assign(items_.size(), next);
            itemsCounted_ = next;
            changed = true;
        } else {
            for (size_t index : items->changed) {
                if (index >= items_.size() || items_[index] == items->texts[index]) continue;
                items_[index] = items->texts[index];
                itemChanged_[index] = next;
                changed = true;
            }
        }
    }
    if (!changed) return false;
    version_ = next;
    changed_.notify_all();
    return true;
}

uint64_t PublishedState::version() const {
    std::lock_guard lock(mutex_);
    return version_;
}

std::string PublishedState::wholeLocked() const {
    size_t size = 64;
    for (const Part &part : parts_) size += part.name.size() + part.text->size() + 4;
    for (const std::string &item : items_) size += item.size() + 1;
    std::string out;
    out.reserve(size);
    out += "{\"version\":";
    out += std::to_string(version_);
    for (const Part &part : parts_) appendField(out, part.name, part.text);
    out += ",\"items\":[";
    for (size_t i = 0; i < items_.size(); ++i) {
        if (i > 0) out += ',';
        out += items_[i];
    }
    out += "]}";
    return out;
}

std::shared_ptr<const std::string> PublishedState::whole() const {
    std::lock_guard lock(mutex_);
    if (whole_ == nullptr || wholeVersion_ != version_) {
        // A new string replaces the old one, which is not modified: a reader that still holds the
        // previous version's text keeps it intact.
        whole_ = std::make_shared<const std::string>(wholeLocked());
        wholeVersion_ = version_;
    }
    return whole_;
}

std::string PublishedState::changesSince(uint64_t since, uint64_t &version) const {
    std::lock_guard lock(mutex_);
    version = version_;
    // A page can hold such a version from an earlier run of the server; its stamps mean nothing
    // here, so it starts over.
    if (since > version_) return wholeLocked();
    std::string out = "{\"version\":" + std::to_string(version_) + ",\"since\":" + std::to_string(since);
    for (const Part &part : parts_)
        if (part.changed > since) appendField(out, part.name, part.text);
    // If the number of items last changed at version 5, a page holding 3 gets the full list, while
    // a page holding 5 gets just the items stamped 6 or later.
    if (itemsCounted_ > since) {
        out += ",\"items\":[";
        for (size_t i = 0; i < items_.size(); ++i) {
            if (i > 0) out += ',';
            out += items_[i];
        }
        out += ']';
    } else {
        bool first = true;
        for (size_t i = 0; i < items_.size(); ++i) {
            if (itemChanged_[i] <= since) continue;
            out += first ? ",\"itemChanges\":[" : ",";
            out += "{\"index\":" + std::to_string(i) + ",\"item\":" + items_[i] + "}";
            first = false;
        }
        if (!first) out += ']';
    }
    out += '}';
    return out;
}

uint64_t PublishedState::waitForChange(uint64_t seen, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The predicate is tested before the first wait, so a change published between the caller's
    // last read and this call is not missed.
    changed_.wait_for(lock, timeout, [&] { return version_ != seen || ended_; });
    return version_;
}

void PublishedState::end() {
    std::lock_guard lock(mutex_);
    ended_ = true;
    changed_.notify_all();
}

bool PublishedState::ended() const {
    std::lock_guard lock(mutex_);
    return ended_;
}

} // namespace emu
