/*
 * Checks how JSON values are read into typed values and the exact wording when they are refused. A
 * dispatch function picks a reader by name and turns either outcome into text, so one table covers
 * values and refusals alike. Records are then read from arrays, where the position of an element
 * decides which member it fills.
 */
#include "tv_core/json_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tv_core/document_input.hpp"
#include "tv_core/payment_input.hpp"

namespace {

namespace json = tv_core::json;
using json::Json;

// A JSON text and the wording expected for it, used both for descriptions and for refusals of
// whole records.
struct TextCase {
    const char* json_text;
    const char* expected;
};

// The kind comes from how the number was parsed, not from its value: 12.0 is whole but a floating
// point, and 2^64, one past the unsigned range, becomes a floating point too.
TEST(JsonDescribe, NamesTheKindAndValueFound) {
    // Small and large numbers switch to an exponent: 0.00001 and 1e15 are written out, 1e-6 and
    // 1e16 are not. A whole floating point keeps .0 when written out, and negative zero keeps its
    // sign. In texts, quotes, backslashes and control characters are escaped, while é stays as it
    // is.
    const std::vector<TextCase> cases = {
        {"5", "integer `5`"},
        {"-5", "integer `-5`"},
        {"18446744073709551615", "integer `18446744073709551615`"},
        {"1.5", "floating point `1.5`"},
        {"12.0", "floating point `12.0`"},
        {"-0.0", "floating point `-0.0`"},
        {"0.001", "floating point `0.001`"},
        {"0.00001", "floating point `0.00001`"},
        {"0.000001", "floating point `1e-6`"},
        {"1.5e-7", "floating point `1.5e-7`"},
        {"1e15", "floating point `1000000000000000.0`"},
        {"1e16", "floating point `1e16`"},
        {"1e300", "floating point `1e300`"},
        {"123456.789e3", "floating point `123456789.0`"},
        {"18446744073709551616", "floating point `1.8446744073709552e19`"},
        {R"("abc")", R"(string "abc")"},
        {R"("a\"b\\c\n\u0001é")", R"(string "a\"b\\c\n\u{1}é")"},
        {"true", "boolean `true`"},
        {"false", "boolean `false`"},
        {"null", "null"},
        {"[1]", "sequence"},
        {"{}", "map"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(json::describe(Json::parse(c.json_text)), c.expected);
}

// Each reader on a value: the read value's JSON text, or the refusal.
struct ReadCase {
    // Must be one of the names that run compares with.
    const char* reader;
    const char* json_text;
    const char* expected;
};

// A name that matches no reader gives "unknown reader", which no expected text equals, so a
// misspelt case fails and is not passed over.
std::string run(const std::string& reader, const Json& v) {
    // Serves the readers whose value can be turned into Json directly. The other types below need
    // their own conversion to text.
    auto text = [](auto r) -> std::string {
        if (!r)
            return r.error().message;
        // The value is written as JSON, so a text comes back with its quotes: an empty one is two
        // quote characters.
        return Json(*r).dump();
    };
    if (reader == "string")
        return text(json::read_string(v));
    if (reader == "i64")
        return text(json::read_i64(v));
    if (reader == "u64")
        return text(json::read_u64(v));
    if (reader == "bool")
        return text(json::read_bool(v));
    if (reader == "any")
        return text(json::read_any(v));
    if (reader == "decimal") {
        // Decimals are read from texts alone: the number 5 is refused, while "10,5" gives 10.5 and
        // "10%" gives 10. to_string keeps the last zero of 19.90.
        auto d = json::read_decimal(v);
        return d ? d->to_string() : d.error().message;
    }
    if (reader == "price_mode") {
        // A mode may be a text or an object with that name as its single key and null as the
        // value. Names are case-sensitive, so "Inclusive" is unknown.
        auto m = json::read_value<tv_core::PriceMode>(v);
        return m ? std::string(tv_core::to_string(*m)) : m.error().message;
    }
    if (reader == "optional i64") {
        // Two layers: the expected tells whether the read worked, the optional inside it whether
        // there was a value. null is a successful read of no value, so it must not end up as an
        // error.
        auto o = json::read_value<std::optional<std::int64_t>>(v);
        if (!o)
            return o.error().message;
        return *o ? std::to_string(**o) : "none";
    }
    return "unknown reader";
}

TEST(JsonReaders, ReadTheirKindOrRefuseWithTheReaderMessage) {
    // A whole number out of range is an invalid value, another kind is an invalid type:
    // 9223372036854775808 is one above the largest i64 and -1 is below the smallest u64. 1e3 is
    // refused as a type because nlohmann::json parses a number with an exponent as floating point,
    // and the message shows it as 1000.0.
    const std::vector<ReadCase> cases = {
        {"string", R"("")", R"("")"},
        {"string", "5", "invalid type: integer `5`, expected a string"},
        {"string", "null", "invalid type: null, expected a string"},
        {"string", "[]", "invalid type: sequence, expected a string"},
        {"string", "{}", "invalid type: map, expected a string"},
        {"i64", "-5", "-5"},
        {"i64", "9223372036854775807", "9223372036854775807"},
        {"i64", "-9223372036854775808", "-9223372036854775808"},
        {"i64", "9223372036854775808",
         "invalid value: integer `9223372036854775808`, expected i64"},
        {"i64", "12.0", "invalid type: floating point `12.0`, expected i64"},
        {"i64", "1e3", "invalid type: floating point `1000.0`, expected i64"},
        {"i64", R"("3")", R"(invalid type: string "3", expected i64)"},
        {"i64", "true", "invalid type: boolean `true`, expected i64"},
        {"u64", "18446744073709551615", "18446744073709551615"},
        {"u64", "0", "0"},
        {"u64", "-1", "invalid value: integer `-1`, expected u64"},
        {"u64", "1.5", "invalid type: floating point `1.5`, expected u64"},
        {"bool", "false", "false"},
        {"bool", R"("yes")", R"(invalid type: string "yes", expected a boolean)"},
        {"bool", "0", "invalid type: integer `0`, expected a boolean"},
        {"any", "null", "null"},
        {"any", R"({"a":[1]})", R"({"a":[1]})"},
        {"decimal", R"("19.90")", "19.90"},
        // Read as typed amounts are: the exponent is no number, a unit sign beside it is.
        {"decimal", R"("1e1")",
         R"(invalid value: string "1e1", expected a Decimal type representing a fixed-point number)"},
        {"decimal", R"("10,5")", "10.5"},
        {"decimal", "5",
         "invalid type: integer `5`, expected a Decimal type representing a fixed-point number"},
        {"decimal", R"("10%")", "10"},
        {"decimal", R"("ten")",
         R"(invalid value: string "ten", expected a Decimal type representing a fixed-point number)"},
        {"price_mode", R"("inclusive")", "inclusive"},
        {"price_mode", R"({"exclusive":null})", "exclusive"},
        {"price_mode", R"("Inclusive")",
         "unknown variant `Inclusive`, expected `exclusive` or `inclusive`"},
        {"price_mode", R"({"net":null})",
         "unknown variant `net`, expected `exclusive` or `inclusive`"},
        {"price_mode", "1", "invalid type: integer `1`, expected string or map"},
        {"price_mode", "null", "invalid type: null, expected string or map"},
        {"price_mode", "[]", "invalid type: sequence, expected string or map"},
        {"price_mode", R"({"exclusive":1})", "invalid type: integer `1`, expected unit variant"},
        {"price_mode", R"({"exclusive":null,"inclusive":null})",
         "invalid value: map, expected map with a single key"},
        {"optional i64", "null", "none"},
        {"optional i64", "7", "7"},
        {"optional i64", R"("7")", R"(invalid type: string "7", expected i64)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.reader, Json::parse(c.json_text)), c.expected)
            << c.reader << " " << c.json_text;
}

TEST(JsonReaders, ErrorsAreInvalidInput) {
    // The table above compares messages only, so the kind of the error is checked here.
    EXPECT_EQ(json::read_string(Json(1)).error().kind, tv_core::CoreErrorKind::invalid_input);
}

TEST(JsonMessages, ListVariantsAsTheirCountRequires) {
    // One name stands alone, two are joined by "or" as with the price modes above, three are
    // introduced by "one of", and an empty list gets a sentence of its own.
    const std::vector<std::string_view> one{"a"}, three{"a", "b", "c"}, none{};
    EXPECT_EQ(json::unknown_variant("x", one).message, "unknown variant `x`, expected `a`");
    EXPECT_EQ(json::unknown_variant("x", three).message,
              "unknown variant `x`, expected one of `a`, `b`, `c`");
    EXPECT_EQ(json::unknown_variant("x", none).message,
              "unknown variant `x`, there are no variants");
    EXPECT_EQ(json::missing_field("kind").message, "missing field `kind`");
    // The number is the length that was found; the text says what was expected instead.
    EXPECT_EQ(json::invalid_length(3, "fewer elements in array").message,
              "invalid length 3, expected fewer elements in array");
}

TEST(RecordReader, ReadsAnArrayOfMembersInDeclarationOrder) {
    // The elements fill date, amount and method in turn. The array is shorter than the record,
    // which is allowed here, and null leaves method empty.
    const auto p = tv_core::PaymentInput::from_value(Json::parse(R"(["2024-03-05", 1250, null])"));
    ASSERT_TRUE(p.has_value()) << p.error().message;
    EXPECT_EQ(p->date, "2024-03-05");
    EXPECT_EQ(p->amount, 1250);
    EXPECT_FALSE(p->method.has_value());
    // With no elements at all, each member keeps its default. value() throws on a refusal, which
    // also fails the test.
    EXPECT_EQ(tv_core::PaymentInput::from_value(Json::array()).value(), tv_core::PaymentInput{});

    // The record takes five elements, so the sixth is one too many; the message gives the length
    // of the whole array.
    const std::vector<TextCase> refusals = {
        {R"(["2024-03-05", 1, "cash", "ref", "notes", "extra"])",
         "invalid length 6, expected fewer elements in array"},
        // An element's own refusal comes before the length check.
        {R"([5, 1, "cash", "ref", "notes", "extra"])",
         "invalid type: integer `5`, expected a string"},
    };
    for (const auto& c : refusals)
        EXPECT_EQ(tv_core::PaymentInput::from_value(Json::parse(c.json_text)).error().message,
                  c.expected);

    // Unlike a payment, a discount needs both elements, so a short array is refused with the count
    // found and the count needed.
    EXPECT_EQ(tv_core::Discount::from_value(Json::parse(R"(["amount"])")).error().message,
              "invalid length 1, expected struct Discount with 2 elements");
    const auto d = tv_core::Discount::from_value(Json::parse(R"(["amount", "5"])"));
    ASSERT_TRUE(d.has_value());
    // The first element is the kind, read from its name.
    EXPECT_EQ(d->kind, tv_core::DiscountKind::amount);
}

}  // namespace
