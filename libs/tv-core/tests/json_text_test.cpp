#include "tv_core/json_text.hpp"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

TEST(JsonText, IsCompactAndKeepsTheValuesOwnMemberOrder) {
    const json sorted = json::parse(R"({"b": 1, "a": [true, null, "é"]})");
    EXPECT_EQ(tv_core::json::to_text(sorted), R"({"a":[true,null,"é"],"b":1})");
    ordered_json declared;
    declared["b"] = 1;
    declared["a"] = 2.0;
    EXPECT_EQ(tv_core::json::to_text(declared), R"({"b":1,"a":2.0})");
    EXPECT_EQ(tv_core::json::to_text_replacing(declared), R"({"b":1,"a":2.0})");
}

TEST(JsonText, TextThatIsNotUtf8IsRefusedOrReplaced) {
    const json bad = json::array({"ok", std::string("a\xff")});
    const auto refused = tv_core::json::to_text(bad);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, tv_core::CoreErrorKind::invalid_text);
    EXPECT_NE(refused.error().message.find("invalid UTF-8 byte"), std::string::npos)
        << refused.error().message;
    EXPECT_EQ(tv_core::json::to_text_replacing(bad), "[\"ok\",\"a\xEF\xBF\xBD\"]");
}

}  // namespace
