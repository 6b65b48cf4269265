// Binary block trees: the checker, the load state that walks a checked tree
// and the save state that writes one, lengths patched when a block closes.
#include "scene/binary_blocks.h"

#include <cstring>

#include "scene/text_blocks.h"

namespace emu {

namespace {
constexpr char kNodeKind = 0;
constexpr char kLeafKind = 1;
} // namespace

uint32_t readBigEndian(const char *bytes) {
    auto *b = reinterpret_cast<const unsigned char *>(bytes);
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
}

void appendBigEndian(std::string &out, uint32_t value) {
    char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                     static_cast<char>(value)};
    out.append(bytes, 4);
}

bool checkBinaryBlocks(std::string_view tree, size_t &offset, std::string &reason) {
    std::vector<size_t> ends; // end of each enclosing block
    size_t at = 0;
    while (true) {
        size_t limit = ends.empty() ? tree.size() : ends.back();
        if (at == limit) {
            if (ends.empty()) return true;
            ends.pop_back();
            continue;
        }
        if (limit - at < kBlockHeaderSize) {
            offset = at;
            reason = "block header cut off";
            return false;
        }
        char kind = tree[at + 4];
        size_t length = readBigEndian(tree.data() + at + 5);
        if (kind != kNodeKind && kind != kLeafKind) {
            offset = at + 4;
            reason = "block kind must be 0 or 1";
            return false;
        }
        if (length > limit - at - kBlockHeaderSize) {
            offset = at + 5;
            reason = "block length " + std::to_string(length) + " runs past the end of its " +
                     (ends.empty() ? "data" : "enclosing block");
            return false;
        }
        if (kind == kLeafKind) {
            at += kBlockHeaderSize + length;
            continue;
        }
        if (ends.size() >= static_cast<size_t>(kMaxBlockDepth)) {
            offset = at;
            reason = "blocks nested more than " + std::to_string(kMaxBlockDepth) + " deep";
            return false;
        }
        ends.push_back(at + kBlockHeaderSize + length);
        at += kBlockHeaderSize;
    }
}

BinaryBlockReader::BinaryBlockReader(std::string_view tree) : tree_(tree) {
    open_.push_back({tree.size(), false});
    state_ = {
        .ioMode = LWIO_BINARY,
        .readData = this,
        .findBlk = findBlk,
        .endBlk = endBlk,
        .readStr = readStr,
        .readI4 = readI4,
        .readU4 = readU4,
        .depth = depth,
    };
}

LWID BinaryBlockReader::findBlk(void *self, const LWBlockIdent *list) {
    auto &reader = *static_cast<BinaryBlockReader *>(self);
    if (reader.open_.back().leaf) return 0;
    size_t end = reader.open_.back().end;
    size_t &at = reader.position_;
    while (end - at >= kBlockHeaderSize) {
        LWID id = readBigEndian(reader.tree_.data() + at);
        bool leaf = reader.tree_[at + 4] == kLeafKind;
        size_t next = at + kBlockHeaderSize + readBigEndian(reader.tree_.data() + at + 5);
        for (const LWBlockIdent *ident = list; id != 0 && ident != nullptr && ident->id != 0; ++ident) {
            if (ident->id != id) continue;
            reader.open_.push_back({next, leaf});
            at += kBlockHeaderSize;
            return id;
        }
        at = next;
    }
    at = end;
    return 0;
}

void BinaryBlockReader::endBlk(void *self) {
    auto &reader = *static_cast<BinaryBlockReader *>(self);
    if (reader.open_.size() <= 1) return;
    reader.position_ = reader.open_.back().end;
    reader.open_.pop_back();
}

int BinaryBlockReader::readStr(void *self, char *buffer, int limit) {
    auto &reader = *static_cast<BinaryBlockReader *>(self);
    if (!reader.inLeaf() || reader.position_ >= reader.open_.back().end) return -1;
    std::string_view rest = reader.tree_.substr(reader.position_, reader.open_.back().end - reader.position_);
    size_t length = rest.find('\0');
    if (length == std::string_view::npos) length = rest.size();
    reader.position_ += length < rest.size() ? length + 1 : length;
    if (buffer == nullptr || limit <= 0) return 0;
    size_t kept = length < static_cast<size_t>(limit - 1) ? length : static_cast<size_t>(limit - 1);
    std::memcpy(buffer, rest.data(), kept);
    buffer[kept] = '\0';
    return static_cast<int>(kept) + 1;
}

int BinaryBlockReader::readU4(void *self, uint32_t *values, int count) {
    auto &reader = *static_cast<BinaryBlockReader *>(self);
    if (!reader.inLeaf() || values == nullptr) return 0;
    int read = 0;
    while (read < count && reader.open_.back().end - reader.position_ >= 4) {
        values[read++] = readBigEndian(reader.tree_.data() + reader.position_);
        reader.position_ += 4;
    }
    return read;
}

int BinaryBlockReader::readI4(void *self, int32_t *values, int count) {
    auto &reader = *static_cast<BinaryBlockReader *>(self);
    if (!reader.inLeaf() || values == nullptr) return 0;
    int read = 0;
    while (read < count && reader.open_.back().end - reader.position_ >= 4) {
        values[read++] = static_cast<int32_t>(readBigEndian(reader.tree_.data() + reader.position_));
        reader.position_ += 4;
    }
    return read;
}

int BinaryBlockReader::depth(void *self) {
    return static_cast<int>(static_cast<BinaryBlockReader *>(self)->open_.size()) - 1;
}

BinaryBlockWriter::BinaryBlockWriter(std::string &out) : out_(out) {
    state_ = {
        .ioMode = LWIO_BINARY,
        .writeData = this,
        .beginBlk = beginBlk,
        .endBlk = endBlk,
        .writeStr = writeStr,
        .writeI4 = writeI4,
        .writeU4 = writeU4,
        .depth = depth,
    };
}

// Header offset of a block opened inside a leaf: such a block is dropped with
// everything written into it, so the tree always reads back.
constexpr size_t kDropped = SIZE_MAX;

void BinaryBlockWriter::beginBlk(void *self, const LWBlockIdent *ident, int leaf) {
    auto &writer = *static_cast<BinaryBlockWriter *>(self);
    if (ident == nullptr || (!writer.open_.empty() && (writer.open_.back() == kDropped || writer.topIsLeaf()))) {
        writer.open_.push_back(kDropped);
        return;
    }
    writer.open_.push_back(writer.out_.size());
    appendBigEndian(writer.out_, ident->id);
    writer.out_ += leaf ? kLeafKind : kNodeKind;
    appendBigEndian(writer.out_, 0);
}

bool BinaryBlockWriter::topIsLeaf() const {
    return !open_.empty() && open_.back() != kDropped && out_[open_.back() + 4] == kLeafKind;
}

void BinaryBlockWriter::endBlk(void *self) {
    auto &writer = *static_cast<BinaryBlockWriter *>(self);
    if (writer.open_.empty()) return;
    size_t header = writer.open_.back();
    writer.open_.pop_back();
    if (header == kDropped) return;
    auto length = static_cast<uint32_t>(writer.out_.size() - header - kBlockHeaderSize);
    char *field = writer.out_.data() + header + 5;
    field[0] = static_cast<char>(length >> 24);
    field[1] = static_cast<char>(length >> 16);
    field[2] = static_cast<char>(length >> 8);
    field[3] = static_cast<char>(length);
}

void BinaryBlockWriter::finish() {
    while (!open_.empty()) endBlk(this);
}

void BinaryBlockWriter::writeStr(void *self, const char *text) {
    auto &writer = *static_cast<BinaryBlockWriter *>(self);
    if (!writer.topIsLeaf()) return;
    writer.out_ += text != nullptr ? text : "";
    writer.out_ += '\0';
}

void BinaryBlockWriter::writeI4(void *self, const int32_t *values, int count) {
    auto &writer = *static_cast<BinaryBlockWriter *>(self);
    for (int i = 0; values != nullptr && writer.topIsLeaf() && i < count; ++i)
        appendBigEndian(writer.out_, static_cast<uint32_t>(values[i]));
}

void BinaryBlockWriter::writeU4(void *self, const uint32_t *values, int count) {
    auto &writer = *static_cast<BinaryBlockWriter *>(self);
    for (int i = 0; values != nullptr && writer.topIsLeaf() && i < count; ++i) appendBigEndian(writer.out_, values[i]);
}

int BinaryBlockWriter::depth(void *self) {
    return static_cast<int>(static_cast<BinaryBlockWriter *>(self)->open_.size());
}

} // namespace emu
