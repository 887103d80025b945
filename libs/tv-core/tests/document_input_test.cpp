/*
 * Checks how parsed JSON becomes a DocumentInput. Absent members keep their defaults and unknown
 * ones are ignored, while a value of the wrong type refuses the whole document with a single
 * message. Error texts are matched to the letter, so the table of refusals fixes both the wording
 * and the order in which members are read.
 */
#include "tv_core/document_input.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tv_core::DocumentInput;
using tv_core::json::Json;

// A refused document is recorded as a failure and replaced by a default one, so a test still fails
// even if its later comparisons with defaults happen to hold.
DocumentInput read(const char* text) {
    auto r = DocumentInput::from_value(Json::parse(text));
    EXPECT_TRUE(r.has_value()) << text << ": " << r.error().message;
    return r.value_or(DocumentInput{});
}

TEST(DocumentInput, EmptyObjectGivesAllDefaults) {
    const DocumentInput d = read("{}");
    EXPECT_EQ(d, DocumentInput{});
    EXPECT_EQ(d.kind, "");
    EXPECT_EQ(d.customer_id, 0);
    EXPECT_TRUE(d.lines.empty());
    EXPECT_FALSE(d.tax_exempt || d.reverse_charge);
    // These optional members stay unset instead of taking a preset choice, which keeps "not given"
    // apart from a mode that was chosen.
    EXPECT_FALSE(d.price_mode || d.tax_rounding || d.discount || d.number || d.credit_for_id);
}

TEST(DocumentInput, ReadsEveryMember) {
    // Besides the known members, the text holds "colour", "id" and "total", which must not cause
    // an error, two optional members set to null, and an empty second line.
    const DocumentInput d = read(R"({
        "kind": "invoice", "customer_id": -5, "number": "INV-7", "reference": "PO 1",
        "issue_date": "2024-03-05", "due_date": "2024-04-04", "valid_until": null,
        "currency": "eur", "language": "de", "price_mode": "inclusive",
        "tax_rounding": "per_document", "tax_exempt": true, "reverse_charge": false,
        "discount": {"kind": "percent", "value": "10"},
        "lines": [{"item_id": 4, "name": "Work", "description": "d", "quantity": "2",
                   "unit": "h", "unit_price": "50.00", "tax_ids": ["1", "3"],
                   "discount": {"kind": "amount", "value": "10,0"}, "colour": "red"}, {}],
        "notes": "n", "terms": "t", "footer": "f", "theme": "modern", "status": "sent",
        "credit_for_id": null, "recurring_profile_id": 9, "id": 77, "total": "ignored"
    })");
    EXPECT_EQ(d.kind, "invoice");
    // Reading checks the type and range of a number, not its meaning, so a negative id passes.
    EXPECT_EQ(d.customer_id, -5);
    EXPECT_EQ(d.number, "INV-7");
    // Kept as written; the lower-case code isn't converted here.
    EXPECT_EQ(d.currency, "eur");
    EXPECT_FALSE(d.valid_until.has_value());
    EXPECT_EQ(d.price_mode, tv_core::PriceMode::inclusive);
    EXPECT_EQ(d.tax_rounding, tv_core::TaxRounding::per_document);
    EXPECT_TRUE(d.tax_exempt);
    ASSERT_TRUE(d.discount.has_value());
    EXPECT_EQ(d.discount->kind, tv_core::DiscountKind::percent);
    EXPECT_EQ(d.discount->value.to_string(), "10");
    ASSERT_EQ(d.lines.size(), 2u);
    const auto& line = d.lines[0];
    EXPECT_EQ(line.item_id, 4);
    // Quantity and unit price remain text at this stage, whereas discount values are already
    // turned into Decimal.
    EXPECT_EQ(line.quantity, "2");
    EXPECT_EQ(line.unit_price, "50.00");
    EXPECT_EQ(line.tax_ids, (std::vector<std::string>{"1", "3"}));
    ASSERT_TRUE(line.discount.has_value());
    EXPECT_EQ(line.discount->kind, tv_core::DiscountKind::amount);
    // The input was "10,0": a comma is accepted as the decimal mark, and the one decimal place is
    // kept.
    EXPECT_EQ(line.discount->value.to_string(), "10.0");
    // An empty object is a valid line and equals a default one.
    EXPECT_EQ(d.lines[1], tv_core::LineDoc{});
    EXPECT_EQ(d.status, "sent");
    EXPECT_FALSE(d.credit_for_id.has_value());
    EXPECT_EQ(d.recurring_profile_id, 9);
}

TEST(DocumentInput, NullForAnOptionalMemberMeansNotGiven) {
    // Compares whole documents, so null in these members must leave no trace. Members that aren't
    // optional, such as kind, customer_id or lines, refuse null in the table below.
    EXPECT_EQ(read(R"({"price_mode": null, "discount": null, "number": null})"), read("{}"));
}

// Members are visited in sorted key order, not in the order of the text, and reading stops at the
// first bad one. With {"tax_exempt": 1, "customer_id": "x"} both are wrong, but only customer_id
// is reported.
TEST(DocumentInput, RefusesTheFirstBadValueInKeyOrder) {
    struct Case {
        const char* json_text;
        const char* message;
    };
    // "Invalid type" means the wrong sort of JSON value, "invalid value" the right sort with
    // unusable content: 9223372036854775808 is an integer but one past the i64 maximum, and "1e1"
    // is a string but not an accepted decimal. 12.0 counts as floating point, so it is refused for
    // an id although it is whole. Enumeration texts are case-sensitive. An empty discount reports
    // the missing kind before the missing value.
    const std::vector<Case> cases = {
        {R"("invoice")", R"(invalid type: string "invoice", expected struct DocumentInput)"},
        {"null", "invalid type: null, expected struct DocumentInput"},
        {"5", "invalid type: integer `5`, expected struct DocumentInput"},
        {R"({"kind": 5})", "invalid type: integer `5`, expected a string"},
        {R"({"kind": null})", "invalid type: null, expected a string"},
        {R"({"notes": ["a"]})", "invalid type: sequence, expected a string"},
        {R"({"customer_id": null})", "invalid type: null, expected i64"},
        {R"({"customer_id": 12.0})", "invalid type: floating point `12.0`, expected i64"},
        {R"({"customer_id": "3"})", R"(invalid type: string "3", expected i64)"},
        {R"({"customer_id": 9223372036854775808})",
         "invalid value: integer `9223372036854775808`, expected i64"},
        {R"({"credit_for_id": 1.5})", "invalid type: floating point `1.5`, expected i64"},
        {R"({"tax_exempt": "yes"})", R"(invalid type: string "yes", expected a boolean)"},
        {R"({"reverse_charge": null})", "invalid type: null, expected a boolean"},
        {R"({"lines": {}})", "invalid type: map, expected a sequence"},
        {R"({"lines": null})", "invalid type: null, expected a sequence"},
        {R"({"lines": [5]})", "invalid type: integer `5`, expected struct LineDoc"},
        {R"({"lines": [{"quantity": 2}]})", "invalid type: integer `2`, expected a string"},
        {R"({"lines": [{"name": null}]})", "invalid type: null, expected a string"},
        {R"({"lines": [{"tax_ids": [3]}]})", "invalid type: integer `3`, expected a string"},
        {R"({"lines": [{"tax_ids": "3"}]})", R"(invalid type: string "3", expected a sequence)"},
        {R"({"lines": [{"item_id": "4"}]})", R"(invalid type: string "4", expected i64)"},
        {R"({"discount": 5})", "invalid type: integer `5`, expected struct Discount"},
        {R"({"discount": {"kind": "amount", "value": 5}})",
         "invalid type: integer `5`, expected a Decimal type representing a fixed-point number"},
        {R"({"discount": {"kind": "percent", "value": "1e1"}})",
         R"(invalid value: string "1e1", expected a Decimal type representing a fixed-point number)"},
        {R"({"discount": {"kind": "percent"}})", "missing field `value`"},
        {R"({"discount": {"value": "10"}})", "missing field `kind`"},
        {R"({"discount": {}})", "missing field `kind`"},
        // The value is read before the absent kind is noticed.
        {R"({"discount": {"value": 5}})",
         "invalid type: integer `5`, expected a Decimal type representing a fixed-point number"},
        {R"({"discount": {"kind": null, "value": "1"}})",
         "invalid type: null, expected string or map"},
        {R"({"discount": {"kind": "fixed", "value": "1"}})",
         "unknown variant `fixed`, expected `percent` or `amount`"},
        {R"({"price_mode": "Inclusive"})",
         "unknown variant `Inclusive`, expected `exclusive` or `inclusive`"},
        {R"({"price_mode": "net"})", "unknown variant `net`, expected `exclusive` or `inclusive`"},
        {R"({"price_mode": ["inclusive"]})", "invalid type: sequence, expected string or map"},
        {R"({"tax_rounding": true})", "invalid type: boolean `true`, expected string or map"},
        {R"({"tax_rounding": "line"})",
         "unknown variant `line`, expected `per_line` or `per_document`"},
        // customer_id sorts before tax_exempt and lines before number.
        {R"({"tax_exempt": 1, "customer_id": "x"})", R"(invalid type: string "x", expected i64)"},
        {R"({"number": 1, "lines": [{"unit_price": 2}]})",
         "invalid type: integer `2`, expected a string"},
    };
    for (const auto& c : cases) {
        auto r = DocumentInput::from_value(Json::parse(c.json_text));
        // Stops at a document that was wrongly accepted, because the next line reads the error,
        // which exists only after a refusal.
        ASSERT_FALSE(r.has_value()) << c.json_text;
        EXPECT_EQ(r.error().message, c.message) << c.json_text;
    }
}

// Covers the direction from enumeration to text; ReadsEveryMember reads the same three texts back
// into these values.
TEST(DocumentInput, EnumerationTextsRoundTrip) {
    EXPECT_EQ(tv_core::to_string(tv_core::PriceMode::inclusive), "inclusive");
    EXPECT_EQ(tv_core::to_string(tv_core::TaxRounding::per_document), "per_document");
    EXPECT_EQ(tv_core::to_string(tv_core::DiscountKind::amount), "amount");
}

}  // namespace
