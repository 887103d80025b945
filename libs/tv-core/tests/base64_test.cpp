/*
 * Checks the encoding of inputs from zero to four bytes, which covers each padding length, and
 * that appending keeps the text already there.
 */
#include "tv_core/base64.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Base64, PadsTheLastGroupAndAppends) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string_view("\xff\x00\xfe", 3), "/wD+"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(tv_core::base64(bytes), text) << text;
    std::string out = "x:";
    tv_core::append_base64(out, "ab");
    EXPECT_EQ(out, "x:YWI=");
}

}  // namespace
