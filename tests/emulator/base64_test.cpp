// Base64 as RFC 4648 gives it: its test vectors, and every byte value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/base64.h"

namespace {

std::string encode(const std::string &text) {
    return emu::base64(reinterpret_cast<const uint8_t *>(text.data()), text.size());
}

TEST(Base64Test, TheStandardVectors) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},         {"f", "Zg=="},        {"fo", "Zm8="},        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto &[bytes, text] : cases) EXPECT_EQ(encode(bytes), text) << bytes;
}

TEST(Base64Test, HighBytesUseTheLastDigits) {
    EXPECT_EQ(encode(std::string("\xFF\xFF\xFF", 3)), "////");
    EXPECT_EQ(encode(std::string("\xFB\xEF\xBE", 3)), "++++");
    EXPECT_EQ(encode(std::string("\0\0\0\0", 4)), "AAAAAA==");
}

// Written in place, as an answer's pixels are: the same text, exactly
// base64Size(size) chars, and nothing past them.
TEST(Base64Test, WrittenInPlaceItFillsExactlyItsSize) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    for (size_t size : {0u, 1u, 2u, 3u, 4u, 255u, 256u}) {
        std::string text(emu::base64Size(size) + 1, '#');
        char *end = emu::base64Into(reinterpret_cast<const uint8_t *>(bytes.data()), size, text.data());
        EXPECT_EQ(static_cast<size_t>(end - text.data()), emu::base64Size(size)) << size;
        EXPECT_EQ(text.back(), '#') << size;
        text.pop_back();
        EXPECT_EQ(text, encode(bytes.substr(0, size))) << size;
    }
}

} // namespace
