/*
 * Checks member lookups that give none or null, not an error, when the value is no object, the
 * member is missing or its type does not fit.
 */
#include "tv_core/json_members.hpp"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using tv_core::json::integer_member;
using tv_core::json::member_or_null;
using tv_core::json::text_member;

// big is 2^64 - 1, which fits an unsigned 64-bit integer but not a signed one.
const json ROW = json::parse(R"({"id": 7, "big": 18446744073709551615, "neg": -3,
    "name": "Ann", "none": null, "ratio": 1.5, "flag": true, "ids": ["1"]})");

TEST(JsonMembers, ReadAMemberOnlyWhenItHasTheType) {
    EXPECT_EQ(integer_member(ROW, "id"), 7);
    EXPECT_EQ(integer_member(ROW, "neg"), -3);
    EXPECT_EQ(text_member(ROW, "name"), "Ann");
    // Both readers try each key, so neither may take the other's type: id is 7 as an integer and
    // none as text.
    struct Case {
        const char* key;
        bool integer, text;
    };
    // Beyond the signed 64-bit range, another type, null or missing is none.
    for (const Case c :
         {Case{"big", false, false}, Case{"none", false, false}, Case{"ratio", false, false},
          Case{"flag", false, false}, Case{"ids", false, false}, Case{"missing", false, false},
          Case{"name", false, true}, Case{"id", true, false}}) {
        EXPECT_EQ(integer_member(ROW, c.key).has_value(), c.integer) << c.key;
        EXPECT_EQ(text_member(ROW, c.key).has_value(), c.text) << c.key;
    }
}

TEST(JsonMembers, AValueThatIsNoObjectHasNoMembers) {
    // The text "id" equals the key asked for and still has no member of that name. Plain key
    // access with [] in nlohmann::json would throw on a text, a number or an array.
    for (const json& value : {json(nullptr), json(5), json("id"), json::array({1})}) {
        EXPECT_EQ(integer_member(value, "id"), std::nullopt) << value;
        EXPECT_EQ(text_member(value, "id"), std::nullopt) << value;
        EXPECT_EQ(member_or_null(value, "id"), nullptr) << value;
    }
}

TEST(JsonMembers, MemberOrNullGivesTheMemberAsItStands) {
    EXPECT_EQ(member_or_null(ROW, "ids"), json::array({"1"}));
    EXPECT_EQ(member_or_null(ROW, "ratio"), 1.5);
    // A null member and a missing one give the same result, so a caller cannot tell them apart
    // here.
    EXPECT_EQ(member_or_null(ROW, "none"), nullptr);
    EXPECT_EQ(member_or_null(ROW, "missing"), nullptr);
}

}  // namespace
