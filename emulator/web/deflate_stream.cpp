// zlib at its fastest level: the compression costs far less than the bytes
// it saves cost the browser.
#include "web/deflate_stream.h"

#include <zlib.h>

namespace emu {

struct DeflateStream::State {
    z_stream zs{};
    bool ready = false;
};

DeflateStream::DeflateStream() : state_(std::make_unique<State>()) {
    state_->ready = deflateInit(&state_->zs, Z_BEST_SPEED) == Z_OK;
}

DeflateStream::~DeflateStream() {
    if (state_->ready) deflateEnd(&state_->zs);
}

std::string DeflateStream::compress(std::string_view message) {
    if (!state_->ready) return {};
    z_stream &zs = state_->zs;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(message.data()));
    zs.avail_in = static_cast<uInt>(message.size());
    size_t room = deflateBound(&zs, static_cast<uLong>(message.size())) + 64;
    std::string out;
    // zlib asks for more room by filling all it was given.
    do {
        size_t used = out.size();
        out.resize(used + room);
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + used);
        zs.avail_out = static_cast<uInt>(room);
        if (deflate(&zs, Z_SYNC_FLUSH) == Z_STREAM_ERROR) {
            state_->ready = false;
            return {};
        }
        out.resize(used + room - zs.avail_out);
    } while (zs.avail_out == 0);
    return out;
}

} // namespace emu
