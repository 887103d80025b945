/*
 * Checks two parsers that are stricter than a plain nlohmann::json parse: both refuse nesting
 * beyond 512 levels, and one also refuses a key given twice in the same object. Texts within those
 * limits must give the same value as the plain parse.
 */
#include "tv_core/json_parse.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tv_core::json::parse_unique_members;

// Arrays and objects in turn around the number 1.
std::string nested(std::size_t levels) {
    // nested(3) gives [{"k":[1]}]: even levels are arrays and odd ones objects.
    std::string text;
    for (std::size_t i = 0; i < levels; ++i)
        text += i % 2 ? "{\"k\":" : "[";
    text += "1";
    // Closes from the innermost level outwards. The test comes before the decrement, so the body
    // sees levels - 1 down to 0 and the unsigned index does not wrap inside it.
    for (std::size_t i = levels; i-- > 0;)
        text += i % 2 ? "}" : "]";
    return text;
}

// side_by_side(2) gives [[{}],[{}]]: the depth stays at three however many there are, so a counter
// that does not go down at a closing bracket would fail.
std::string side_by_side(std::size_t count) {
    std::string text = "[";
    for (std::size_t i = 0; i < count; ++i)
        text += i ? ",[{}]" : "[{}]";
    return text + "]";
}

TEST(Parse, RefusesMoreThan512LevelsWhateverTheirKind) {
    // The 600 open braces are also invalid JSON, yet the refusal for depth must win. An escaped
    // quote must not end the text, or the braces after it would count.
    const struct {
        const char* name;
        std::string text;
        const char* refusal;  // none: read
    } cases[] = {
        {"512 levels", nested(512), nullptr},
        {"513 levels", nested(513), "JSON is nested too deeply"},
        {"300,000 levels", std::string(300'000, '[') + std::string(300'000, ']'),
         "JSON is nested too deeply"},
        {"too deep and never closed", std::string(600, '{'), "JSON is nested too deeply"},
        {"brackets inside a text do not count", "[\"" + std::string(1000, '[') + "\"]", nullptr},
        {"nor after an escaped quote", "[\"\\\"" + std::string(1000, '{') + "\"]", nullptr},
        {"many shallow values side by side", side_by_side(2000), nullptr},
        {"not JSON", "{not json", "Not valid JSON"},
        {"empty", "", "Not valid JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto value = tv_core::json::parse(c.text);
        if (c.refusal == nullptr) {
            ASSERT_TRUE(value) << value.error().message;
            EXPECT_EQ(*value, nlohmann::json::parse(c.text));
        } else {
            ASSERT_FALSE(value);
            EXPECT_EQ(value.error().kind, tv_core::CoreErrorKind::invalid_input);
            EXPECT_EQ(value.error().message, c.refusal);
        }
    }
    // The key k occurs once in each object, so only the depth can cause the refusal at 513.
    EXPECT_TRUE(parse_unique_members(nested(512)));
    EXPECT_FALSE(parse_unique_members(nested(513)));
}

TEST(ParseUniqueMembers, RefusesAKeyGivenTwiceInAnyObject) {
    // Keys count per object. In the case with a2, the b inside a does not matter, but a2 gives b
    // twice with an inner object opened and closed in between, so the keys seen must outlast that
    // inner object.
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
    // An expected equals a plain value only when it holds one, so a refusal fails here as well.
    EXPECT_EQ(parse_unique_members(text), nlohmann::json::parse(text));
}

}  // namespace
