/*
 * Pins down how PaymentInput and BusinessInput are read from JSON: which members may be absent or
 * null, which values pass through unchanged, and the exact message for each refusal. Each type has
 * one test for accepted input and one table of refused input. The messages are compared in full,
 * so a change of wording in the reader fails here too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tv_core/business_input.hpp"
#include "tv_core/payment_input.hpp"

namespace {

using tv_core::BusinessInput;
using tv_core::PaymentInput;
using tv_core::json::Json;

// One refused input and the whole message expected for it; the input is also printed when the
// comparison fails.
struct RefusalCase {
    const char* json_text;
    const char* message;
};

TEST(PaymentInput, ReadsMembersWithDefaults) {
    // An empty object is enough: every member has a default.
    EXPECT_EQ(PaymentInput::from_value(Json::object()).value(), PaymentInput{});
    const auto p = PaymentInput::from_value(Json::parse(
        R"({"date": "2024-03-05", "amount": 1250, "method": "", "reference": null, "id": 4})"));
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->date, "2024-03-05");
    EXPECT_EQ(p->amount, 1250);
    // An empty string stays a value, while null and an absent member both leave an optional one
    // unset.
    EXPECT_EQ(p->method, "");
    EXPECT_FALSE(p->reference.has_value());
    EXPECT_FALSE(p->notes.has_value());
    // The reader checks types, not business rules, so a negative amount gets through.
    EXPECT_EQ(PaymentInput::from_value(Json::parse(R"({"amount": -3})"))->amount, -3);
}

TEST(PaymentInput, RefusesWrongTypes) {
    // A number with a fraction part is refused even when it is whole, as 12.0 shows. Null is
    // refused for members that are not optional, though leaving them out is fine.
    const std::vector<RefusalCase> cases = {
        {R"({"amount": 12.5})", "invalid type: floating point `12.5`, expected i64"},
        {R"({"amount": 12.0})", "invalid type: floating point `12.0`, expected i64"},
        {R"({"amount": "1250"})", R"(invalid type: string "1250", expected i64)"},
        {R"({"amount": null})", "invalid type: null, expected i64"},
        {R"({"date": null})", "invalid type: null, expected a string"},
        {R"({"method": 1})", "invalid type: integer `1`, expected a string"},
        {R"("2024-03-05")", R"(invalid type: string "2024-03-05", expected struct PaymentInput)"},
        {"null", "invalid type: null, expected struct PaymentInput"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PaymentInput::from_value(Json::parse(c.json_text)).error().message, c.message)
            << c.json_text;
}

TEST(BusinessInput, ReadsMembersAndIgnoresStoredRowColumns) {
    EXPECT_EQ(BusinessInput::from_value(Json::object()).value(), BusinessInput{});
    // The first members are not part of the input and must not cause an error. The others show
    // that values are taken as they come: the spaces around the name, the negative days and the
    // unfamiliar price mode all survive.
    const auto b = BusinessInput::from_value(Json::parse(R"({
        "id": 3, "archived_at": null, "created_at": "2024-01-01 10:00:00",
        "name": " Acme ", "currency": "EUR", "locale": "de-DE", "legal_name": null,
        "payment_terms_days": -3, "quote_validity_days": null, "price_mode": "whatever",
        "extra_ids": [{"label": "VAT", "value": "DE1"}, "x", 5], "default_footer": ""})"));
    ASSERT_TRUE(b.has_value()) << b.error().message;
    EXPECT_EQ(b->name, " Acme ");
    EXPECT_EQ(b->currency, "EUR");
    EXPECT_EQ(b->locale, "de-DE");
    EXPECT_FALSE(b->legal_name.has_value());
    EXPECT_EQ(b->payment_terms_days, -3);
    EXPECT_FALSE(b->quote_validity_days.has_value());
    EXPECT_EQ(b->price_mode, "whatever");
    // The elements of extra_ids are kept as raw JSON, so an object, a string and a number can
    // stand side by side.
    ASSERT_EQ(b->extra_ids.size(), 3u);
    EXPECT_EQ(b->extra_ids[0], Json::parse(R"({"label": "VAT", "value": "DE1"})"));
    EXPECT_EQ(b->extra_ids[2], Json(5));
    EXPECT_EQ(b->default_footer, "");
    EXPECT_TRUE(BusinessInput::from_value(Json::parse(R"({"extra_ids": []})"))->extra_ids.empty());
}

TEST(BusinessInput, RefusesWrongTypes) {
    // The integer 18446744073709551615 is 2^64 - 1, too large for a signed 64-bit member, so it is
    // reported as an invalid value, not an invalid type. In the "[1]" case the complaint is about
    // the element, not the array: an array is read member by member, and the first member expects
    // a string.
    const std::vector<RefusalCase> cases = {
        {R"({"name": null})", "invalid type: null, expected a string"},
        {R"({"currency": null})", "invalid type: null, expected a string"},
        {R"({"locale": 1})", "invalid type: integer `1`, expected a string"},
        {R"({"extra_ids": null})", "invalid type: null, expected a sequence"},
        {R"({"extra_ids": {}})", "invalid type: map, expected a sequence"},
        {R"({"payment_terms_days": "14"})", R"(invalid type: string "14", expected i64)"},
        {R"({"payment_terms_days": 18446744073709551615})",
         "invalid value: integer `18446744073709551615`, expected i64"},
        {R"({"website": true})", "invalid type: boolean `true`, expected a string"},
        {"null", "invalid type: null, expected struct BusinessInput"},
        {"[1]", "invalid type: integer `1`, expected a string"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BusinessInput::from_value(Json::parse(c.json_text)).error().message, c.message)
            << c.json_text;
}

}  // namespace
