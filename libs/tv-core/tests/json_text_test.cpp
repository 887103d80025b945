/*
 * Checks writing JSON as compact text, where text that is not UTF-8 is either refused or repaired,
 * and the functions that append single pieces to a string. Each piece is compared with what the
 * whole-value writer gives, so both ways must agree byte for byte.
 */
#include "tv_core/json_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

TEST(JsonText, IsCompactAndKeepsTheValuesOwnMemberOrder) {
    // nlohmann::json sorts its members, so a comes before b whatever the input order; ordered_json
    // keeps the order of insertion.
    const json sorted = json::parse(R"({"b": 1, "a": [true, null, "é"]})");
    EXPECT_EQ(tv_core::json::to_text(sorted), R"({"a":[true,null,"é"],"b":1})");
    ordered_json declared;
    declared["b"] = 1;
    declared["a"] = 2.0;
    EXPECT_EQ(tv_core::json::to_text(declared), R"({"b":1,"a":2.0})");
    EXPECT_EQ(tv_core::json::to_text_replacing(declared), R"({"b":1,"a":2.0})");
}

TEST(JsonText, TextThatIsNotUtf8IsRefusedOrReplaced) {
    // The byte 0xff cannot occur anywhere in UTF-8.
    const json bad = json::array({"ok", std::string("a\xff")});
    const auto refused = tv_core::json::to_text(bad);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, tv_core::CoreErrorKind::invalid_text);
    EXPECT_NE(refused.error().message.find("invalid UTF-8 byte"), std::string::npos)
        << refused.error().message;
    // EF BF BD is U+FFFD, the replacement character, in UTF-8.
    EXPECT_EQ(tv_core::json::to_text_replacing(bad), "[\"ok\",\"a\xEF\xBF\xBD\"]");
}

// Written by hand, a text must be the one the whole value writer gives.
TEST(JsonText, PiecesAreWrittenAsTheWholeValue) {
    // The text with a nul needs its length, 12, or it would end at the nul. The last four break
    // UTF-8 in different ways, and the number of replacement characters must match too.
    std::vector<std::string> texts = {
        "",
        "plain",
        "quote \" and backslash \\ and slash /",
        "tab\tnew line\nreturn\rback\bfeed\f",
        std::string("nul \0 inside", 12),
        "\x7f delete is not escaped",
        "é ü 中文 😀",
        "bad \xff byte",
        "cut off \xe2\x82",
        "overlong \xc0\xaf",
        "surrogate \xed\xa0\x80",
    };
    for (int byte = 0; byte < 0x80; ++byte)
        texts.push_back(std::string(1, static_cast<char>(byte)));
    for (const std::string& text : texts) {
        // Starts with a character already there, so a function that overwrites instead of
        // appending fails.
        std::string out = "[";
        tv_core::json::append_string(out, text);
        EXPECT_EQ(out, "[" + tv_core::json::to_text_replacing(json(text))) << text;
    }

    // The smallest value has no positive counterpart in 64 bits, so digits cannot be made by
    // simply negating it.
    for (const std::int64_t n :
         {std::int64_t{0}, std::int64_t{-1}, std::int64_t{1234567890123},
          std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
        std::string out;
        tv_core::json::append_integer(out, n);
        EXPECT_EQ(out, tv_core::json::to_text_replacing(json(n)));
    }

    const json value = json::parse(R"({"b":[1.5,null,"x"],"a":0.1})");
    std::string out = "x";
    tv_core::json::append_value(out, value);
    EXPECT_EQ(out, "x" + tv_core::json::to_text_replacing(value));
}

}  // namespace
