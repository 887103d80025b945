#include "tv_core/json_parse.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tv_core::json::parse_unique_members;

TEST(ParseUniqueMembers, RefusesAKeyGivenTwiceInAnyObject) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {R"({"a":1,"b":2})", true},
        {R"({"a":1,"a":1})", false},
        {R"({"a":{"x":1},"b":{"x":2}})", true},  // the same key in two objects
        {R"({"a":[{"x":1,"x":2}]})", false},
        {R"([{"x":1},{"x":2}])", true},
        {R"({"a":{"b":{}},"a2":{"b":{},"b":1}})", false},
        {R"("text")", true},
        {"not json", false},
        {"", false},
    };
    for (const auto& [text, readable] : cases)
        EXPECT_EQ(parse_unique_members(text).has_value(), readable) << text;
}

TEST(ParseUniqueMembers, GivesTheValueAsAPlainParseWould) {
    const std::string text = R"({"host":"smtp.example.com","port":587,"list":[1,"two",null]})";
    EXPECT_EQ(parse_unique_members(text), nlohmann::json::parse(text));
}

}  // namespace
