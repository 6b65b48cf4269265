// The binary form of a plug-in's block tree. Each block is its four-letter
// ID (4 bytes), a kind byte (1 for a leaf of values, 0 for a block of
// sub-blocks) and the length of its content (4 bytes), followed by the
// content: a leaf holds its values (strings as their bytes and a NUL,
// integers as 4 bytes), a block its sub-blocks. All integers are big-endian.
// The reader checks a whole tree before a load function walks it; the writer
// drops values written outside a leaf, so what it writes always reads back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lwio.h"

namespace emu {

constexpr size_t kBlockHeaderSize = 9;

uint32_t readBigEndian(const char *bytes);
void appendBigEndian(std::string &out, uint32_t value);

// Checks that `tree` is a sequence of well-formed blocks; false with the
// offset (within `tree`) of the damage and the reason.
bool checkBinaryBlocks(std::string_view tree, size_t &offset, std::string &reason);

// An LWLoadState over a checked tree.
class BinaryBlockReader {
  public:
    explicit BinaryBlockReader(std::string_view tree);
    const LWLoadState *state() const { return &state_; }

  private:
    struct Open {
        size_t end;
        bool leaf;
    };
    static LWID findBlk(void *self, const LWBlockIdent *list);
    static void endBlk(void *self);
    static int readStr(void *self, char *buffer, int limit);
    static int readI4(void *self, int32_t *values, int count);
    static int readU4(void *self, uint32_t *values, int count);
    static int depth(void *self);
    bool inLeaf() const { return open_.size() > 1 && open_.back().leaf; }

    std::string_view tree_;
    size_t position_ = 0;
    std::vector<Open> open_; // the whole tree at the bottom
    LWLoadState state_;
};

// An LWSaveState appending the binary form to `out`.
class BinaryBlockWriter {
  public:
    explicit BinaryBlockWriter(std::string &out);
    const LWSaveState *state() const { return &state_; }
    // Closes whatever the save function left open.
    void finish();

  private:
    static void beginBlk(void *self, const LWBlockIdent *ident, int leaf);
    static void endBlk(void *self);
    static void writeStr(void *self, const char *text);
    static void writeI4(void *self, const int32_t *values, int count);
    static void writeU4(void *self, const uint32_t *values, int count);
    static int depth(void *self);
    bool topIsLeaf() const;

    std::string &out_;
    std::vector<size_t> open_; // offset of each open block's header
    LWSaveState state_;
};

} // namespace emu
