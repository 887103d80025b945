/*
 * Checks the made-up document that sample_preview_data builds for a business, a language, a
 * document kind and a theme. One test feeds the same lines through compute_totals and compares its
 * integer amounts, once formatted, with the text in the sample. The others build previews for
 * different kinds, languages and themes and read fields out of the returned JSON. Rows of the meta
 * and totals blocks are looked up by their visible label, so those checks depend on the preview
 * language and on any label the theme replaces.
 */
#include "tv_pdf/data/sample.hpp"

#include <gtest/gtest.h>

#include "tv_core/calc.hpp"
#include "tv_core/locale.hpp"
#include "tv_core/money.hpp"

namespace tv_pdf::data {
namespace {

using nlohmann::json;

const json BUSINESS = {{"name", "Zeruzivar Avidiz"}, {"locale", "en-GB"}, {"country", "GB"}};

// Returns the value of the first row whose label matches exactly, so a later duplicate would go
// unnoticed. The fallback text lets a test check that a row is absent; each row visited must have
// a label key, because operator[] on const JSON does not add a missing one.
std::string value_of(const json& rows, const std::string& label) {
    for (const json& r : rows)
        if (r["label"] == label)
            return r["value"];
    return "(no row)";
}

// The sample's figures are written out; they must be what the program itself
// would compute from the sample lines.
TEST(SampleData, FixedFiguresAgreeWithTheTotalsOfItsLines) {
    using tv_core::money::parse_decimal;
    tv_core::calc::CalcInput input;
    input.currency = "GBP";
    // The ids "1" and "2" are what each line's tax field refers to below.
    input.tax_rates = {{"1", "VAT 20%", *parse_decimal("20"), false},
                       {"2", "VAT 5%", *parse_decimal("5"), false}};
    struct Line {
        const char* quantity;
        const char* price;
        const char* tax;
        bool discount;
    };
    // These must mirror the lines built into the sample, in the same order, since amounts are
    // compared by index. After the 10% discount on the third they come to 1800.00, 2100.00, 216.00
    // and 300.00, a subtotal of 4416.00.
    for (const Line l : {Line{"1", "1800", "1", false}, Line{"6", "350", "1", false},
                         Line{"1", "240", "1", true}, Line{"250", "1.2", "2", false}}) {
        tv_core::calc::CalcLine line{
            {l.tax}, *parse_decimal(l.quantity), *parse_decimal(l.price), std::nullopt};
        if (l.discount)
            line.discount = tv_core::Discount{tv_core::DiscountKind::percent, *parse_decimal("10")};
        input.lines.push_back(line);
    }
    const auto totals = tv_core::calc::compute_totals(input);
    ASSERT_TRUE(totals.has_value());

    const json d = sample_preview_data(BUSINESS, "en", "invoice", ThemeConfig{});
    // Amounts are integers in pence, so 525420 becomes £5,254.20, using the same locale as
    // BUSINESS.
    auto money = [](std::int64_t v) {
        return tv_core::locale::format_money(
            v, "GBP", tv_core::locale::number_format(tv_core::locale::find_locale("en-GB")));
    };
    // A fatal check, because the loop indexes both lists by the same position.
    ASSERT_EQ(d["lines"].size(), totals->lines.size());
    for (std::size_t i = 0; i < totals->lines.size(); ++i)
        EXPECT_EQ(d["lines"][i]["amount"], money(totals->lines[i].amount)) << i;
    EXPECT_EQ(value_of(d["totals"], "Subtotal"), money(totals->subtotal));
    ASSERT_EQ(totals->tax_breakdown.size(), 2u);
    EXPECT_EQ(value_of(d["totals"], "VAT 20%"), money(totals->tax_breakdown[0].amount));
    EXPECT_EQ(value_of(d["totals"], "VAT 5%"), money(totals->tax_breakdown[1].amount));
    EXPECT_EQ(value_of(d["totals"], "Total"), money(totals->total));
    // 20% of 4116.00 is 823.20 and 5% of 300.00 is 15.00; added to 4416.00 that gives 5254.20. The
    // literal pins the result, so a change made to both the sample and the calculation still shows
    // up.
    EXPECT_EQ(totals->total, 525420);
    // £2,000.00 comes off the total, leaving £3,254.20.
    EXPECT_EQ(value_of(d["totals"], "Balance Due"), money(totals->total - 200000));
}

TEST(SampleData, KindsChangeNumberStatusAndPayments) {
    struct Case {
        const char* kind;
        const char* number;
        const char* extra_meta;  // the row only this kind has
        bool paid;
    };
    // The last entry differs from the first only in its capital letter: kinds are case-sensitive,
    // and this one gets the Reference row and no payment while its kind is returned unchanged.
    const Case cases[] = {{"invoice", "INV-0048", "Due Date", true},
                          {"quote", "QUO-0012", "Valid Until", false},
                          {"credit_note", "CN-0004", "For invoice", false},
                          {"receipt", "INV-0048", "Reference", false},
                          {"Invoice", "INV-0048", "Reference", false}};
    for (const auto& c : cases) {
        const json d = sample_preview_data(BUSINESS, "en", c.kind, ThemeConfig{});
        EXPECT_EQ(d["kind"], c.kind);
        EXPECT_EQ(d["number"], c.number);
        EXPECT_NE(value_of(d["meta"], c.extra_meta), "(no row)") << c.kind;
        // Checks both directions: the row must be there when paid is true and missing when it is
        // false.
        EXPECT_EQ(value_of(d["totals"], "Amount Paid") != "(no row)", c.paid) << c.kind;
        EXPECT_EQ(d["customer"]["name"], "Ada Lovelace");
        EXPECT_EQ(d["customer"]["lines"][0], "Analytical Engines Co.");
    }
    EXPECT_EQ(value_of(sample_preview_data(BUSINESS, "en", "credit_note", ThemeConfig{})["meta"],
                       "For invoice"),
              "INV-0040");
    EXPECT_EQ(sample_preview_data(BUSINESS, "de", "invoice", ThemeConfig{})["title"], "Rechnung");
}

// The columns, the amount-due row and the headings follow the design under preview.
TEST(SampleData, FollowsTheDesignUnderPreview) {
    const json plain = sample_preview_data(BUSINESS, "en", "invoice", ThemeConfig{});
    EXPECT_EQ(plain["show"]["tax_col"], true);
    EXPECT_EQ(plain["show"]["unit"], false);
    EXPECT_NE(value_of(plain["meta"], "Amount Due"), "(no row)");
    EXPECT_EQ(plain["title"], "Invoice");

    ThemeConfig theme;
    theme.tax_column = "never";
    theme.show_unit = true;
    theme.show_amount_due_meta = false;
    // Keys are label names, not displayed text: "invoice" replaces the title and "subtotal"
    // renames that totals row, which is then found only as "Net".
    theme.labels = {{"invoice", "Tax invoice"}, {"subtotal", "Net"}};
    const json d = sample_preview_data(BUSINESS, "en", "invoice", theme);
    EXPECT_EQ(d["show"]["tax_col"], false);
    EXPECT_EQ(d["show"]["unit"], true);
    EXPECT_EQ(d["lines"][1]["unit"], "pages");
    EXPECT_EQ(value_of(d["meta"], "Amount Due"), "(no row)");
    EXPECT_EQ(d["title"], "Tax invoice");
    EXPECT_NE(value_of(d["totals"], "Net"), "(no row)");
    // The same theme is reused, so the unit and amount-due settings above still apply, while the
    // label map is replaced as a whole.
    theme.tax_column = "always";
    theme.labels = {{"statement", "Account"}};
    EXPECT_EQ(sample_preview_data(BUSINESS, "en", "quote", theme)["show"]["tax_col"], true);
    EXPECT_EQ(sample_preview_data(BUSINESS, "en", "statement", theme)["title"], "Account");
}

TEST(SampleData, StatementOfFiveRows) {
    const json d = sample_preview_data(BUSINESS, "fr", "statement", ThemeConfig{});
    EXPECT_EQ(d["kind"], "statement");
    EXPECT_EQ(d["lang"], "fr");
    const json& rows = d["statement"]["rows"];
    ASSERT_EQ(rows.size(), 5u);
    // Running balances from an opening of zero: 1800 is charged, then cleared, 2520 is added, then
    // 120 and 1000 come off, leaving 1400. The amounts keep their British format although the
    // language is French.
    const char* balances[] = {"£1,800.00", "£0.00", "£2,520.00", "£2,400.00", "£1,400.00"};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(rows[i]["balance"], balances[i]) << i;
    EXPECT_EQ(d["statement"]["opening"], "£0.00");
    // The fourth summary entry must equal the last running balance.
    EXPECT_EQ(d["statement"]["summary"][3]["value"], "£1,400.00");
}

TEST(SampleData, LineHoldsItsOneTaxId) {
    // The single tax id goes in as a character and comes out as a one-element list of strings.
    // Whole objects are compared, so an extra or missing key fails too.
    EXPECT_EQ(sample_line("A", "", "1", "2.5", 250, '7'), json({{"name", "A"},
                                                                {"description", ""},
                                                                {"quantity", "1"},
                                                                {"unit_price", "2.5"},
                                                                {"amount", 250},
                                                                {"tax_ids", {"7"}}}));
}

}  // namespace
}  // namespace tv_pdf::data
