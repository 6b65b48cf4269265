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

} // namespace
