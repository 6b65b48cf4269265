// A response compressed as it is written (Content-Encoding: deflate, zlib's
// format): each message goes out whole, flushed, so that the browser can
// read it at once, and the dictionary runs on across messages. The panel's
// pixels are flat colours and glyphs: a press's 400 KB of boxes becomes a
// few kilobytes, and over loopback the browser spends its time per byte.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace emu {

class DeflateStream {
  public:
    DeflateStream();
    ~DeflateStream();
    DeflateStream(const DeflateStream &) = delete;
    DeflateStream &operator=(const DeflateStream &) = delete;

    // The compressed bytes of `message`, flushed to a byte boundary; empty
    // when the compressor failed (the stream cannot go on then).
    std::string compress(std::string_view message);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace emu
