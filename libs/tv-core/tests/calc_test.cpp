/*
 * Checks calc::compute_totals and its helpers against figures worked out by hand. Short builders
 * turn text into rates, lines and discounts; totals() runs the computation, applies
 * expect_invariants and returns the result for the particular assertions. Inputs that should be
 * refused go to compute_totals directly, because totals() treats an error as a test failure.
 * Expected figures are in minor units, so 5997 means 59.97 EUR, while input prices are in major
 * units.
 */
#include "tv_core/calc.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "tv_core/money.hpp"

namespace {

using namespace tv_core::calc;
using tv_core::Decimal;
using tv_core::Discount;
using tv_core::DiscountKind;
using tv_core::PriceMode;
using tv_core::TaxRounding;

// Takes text so that a figure is exact and keeps its written scale: "7.50" comes out as 7.50 in
// the JSON test, not as 7.5.
Decimal dec(const char* text) {
    return tv_core::money::parse_decimal(text).value();
}
Discount percent(const char* v) {
    return Discount{DiscountKind::percent, dec(v)};
}
Discount amount(const char* v) {
    return Discount{DiscountKind::amount, dec(v)};
}

// Puts quantity and price first and makes the rest optional, whereas CalcLine itself begins with
// the tax ids.
CalcLine line(const char* quantity, const char* price, std::vector<std::string> tax_ids = {},
              std::optional<Discount> discount = std::nullopt) {
    return CalcLine{std::move(tax_ids), dec(quantity), dec(price), std::move(discount)};
}

TaxRate rate(const char* id, const char* name, const char* value, bool compound = false) {
    return TaxRate{id, name, dec(value), compound};
}

// The relations every result must satisfy, whatever the input.
void expect_invariants(const CalcInput& input, const DocumentTotals& t) {
    // Leaves out any comparison of the summed line totals with the document total, because under
    // per_document rounding with exclusive prices they may differ by the rounding of taxes.
    std::int64_t subtotal = 0, line_discounts = 0, doc_discounts = 0, breakdown = 0;
    for (const LineTotals& l : t.lines) {
        EXPECT_EQ(l.line_discount, l.gross - l.amount);
        std::int64_t taxes = 0;
        for (const LineTax& tax : l.taxes)
            taxes += tax.amount;
        EXPECT_EQ(l.tax_total, taxes);
        EXPECT_EQ(l.total, l.taxable + l.tax_total);
        if (t.tax_inclusive) {
            EXPECT_EQ(l.total, l.amount - l.doc_discount);
        } else {
            EXPECT_EQ(l.taxable, l.amount - l.doc_discount);
        }
        subtotal += l.amount;
        line_discounts += l.line_discount;
        doc_discounts += l.doc_discount;
    }
    for (const TaxBreakdownEntry& e : t.tax_breakdown)
        breakdown += e.amount;
    EXPECT_EQ(t.lines.size(), input.lines.size());
    EXPECT_EQ(t.subtotal, subtotal);
    EXPECT_EQ(t.line_discount_total, line_discounts);
    // An empty document has no line to carry a share, so the shares are compared only when there
    // are lines.
    if (!t.lines.empty()) {
        EXPECT_EQ(doc_discounts, t.discount);
    }
    // The breakdown, not the sum of line taxes, is what the document's tax must equal under both
    // roundings.
    EXPECT_EQ(t.tax_total, breakdown);
    if (t.tax_inclusive) {
        EXPECT_EQ(t.taxable_total, t.subtotal - t.discount - t.tax_total);
        EXPECT_EQ(t.total, t.subtotal - t.discount);
    } else {
        EXPECT_EQ(t.taxable_total, t.subtotal - t.discount);
        EXPECT_EQ(t.total, t.subtotal - t.discount + t.tax_total);
    }
}

// For inputs expected to succeed. On an error it records a failure and returns empty totals, so a
// caller that indexes lines should first be sure they exist. The error text is read only when the
// expectation fails.
DocumentTotals totals(const CalcInput& input) {
    auto t = compute_totals(input);
    EXPECT_TRUE(t.has_value()) << t.error().message;
    if (!t)
        return {};
    expect_invariants(input, *t);
    return *t;
}

// The worked invoice: VAT 20 % on both lines, a compound 5 % levy on the second, 10 % off the
// second line and 10 % off the document.
CalcInput worked_example(PriceMode mode, TaxRounding rounding) {
    // The lines come to 5997 and 5000 - 500 = 4500, so the subtotal is 10497 and 10 percent of it
    // is 1049.7, rounded to 1050. The truncated shares are 599 and 450; the unit left over goes to
    // the first line, which has the larger remainder, giving 600 and 450.
    CalcInput in;
    in.currency = "EUR";
    in.tax_rates = {rate("1", "VAT", "20"), rate("2", "Levy", "5", true)};
    in.lines = {line("3", "19.99", {"1"}), line("1", "50.00", {"1", "2"}, percent("10"))};
    in.discount = percent("10");
    in.price_mode = mode;
    in.tax_rounding = rounding;
    return in;
}

struct WorkedCase {
    PriceMode mode;
    TaxRounding rounding;
    // Whole line results, compared in one step with the operator== of LineTotals.
    LineTotals line1, line2;
    std::vector<TaxBreakdownEntry> breakdown;
    std::int64_t tax_total, taxable_total, total;
};

// Names the case in test names and failures: "exclusive per_line".
void PrintTo(const WorkedCase& c, std::ostream* out) {
    *out << tv_core::to_string(c.mode) << ' ' << tv_core::to_string(c.rounding);
}

// Holds no state of its own; the case arrives through GetParam.
class WorkedExample : public testing::TestWithParam<WorkedCase> {};

TEST_P(WorkedExample, GivesTheKnownFigures) {
    const WorkedCase& c = GetParam();
    const DocumentTotals t = totals(worked_example(c.mode, c.rounding));
    EXPECT_EQ(t.currency, "EUR");
    EXPECT_EQ(t.exponent, 2u);
    EXPECT_EQ(t.tax_inclusive, c.mode == PriceMode::inclusive);
    // These three figures are the same in the four cases, because mode and rounding act only on
    // tax, after the discounts are settled.
    EXPECT_EQ(t.subtotal, 10497);
    EXPECT_EQ(t.line_discount_total, 500);
    EXPECT_EQ(t.discount, 1050);
    // Asserted rather than expected, since the next lines index both elements.
    ASSERT_EQ(t.lines.size(), 2u);
    EXPECT_EQ(t.lines[0], c.line1);
    EXPECT_EQ(t.lines[1], c.line2);
    EXPECT_EQ(t.tax_breakdown, c.breakdown);
    EXPECT_EQ(t.tax_total, c.tax_total);
    EXPECT_EQ(t.taxable_total, c.taxable_total);
    EXPECT_EQ(t.total, c.total);
}

// Fields in order: gross, line discount, amount, document discount, taxable, taxes, tax total,
// total. Here 5397 × 20 % is 1079.4, rounded to 1079.
const LineTotals EXCLUSIVE1{5997, 0, 5997, 600, 5397, {{"1", 1079}}, 1079, 6476};
// VAT is 20 % of 4050, so 810. The compound levy is charged on 4050 + 810 = 4860, and 5 % of that
// is 243.
const LineTotals EXCLUSIVE2{5000, 500, 4500, 450, 4050, {{"1", 810}, {"2", 243}}, 1053, 5103};
// 5397 / 1.2 is 4497.5 and the tax is 899.5, a tie that rounds away from zero to 900. The taxable
// amount is what remains, 5397 - 900 = 4497.
const LineTotals INCLUSIVE1{5997, 0, 5997, 600, 4497, {{"1", 900}}, 900, 5397};
// 4050 / (1.2 × 1.05) is about 3214.29, so VAT is 642.86, rounded to 643, and the levy is 192.86,
// rounded to 193. Both roundings give these line figures.
const LineTotals INCLUSIVE2{5000, 500, 4500, 450, 3214, {{"1", 643}, {"2", 193}}, 836, 4050};

// The roundings part only for inclusive prices. Per line, VAT is 900 + 643 = 1543. Per document
// the unrounded 899.5 + 642.86 = 1542.36 gives 1542, so tax falls to 1735 and taxable_total rises
// to 7712, while the entry's base stays at 7711, the sum of the line figures 4497 + 3214. The
// total is 9447 either way.
INSTANTIATE_TEST_SUITE_P(Modes, WorkedExample,
                         testing::Values(WorkedCase{PriceMode::exclusive,
                                                    TaxRounding::per_line,
                                                    EXCLUSIVE1,
                                                    EXCLUSIVE2,
                                                    {{"1", "VAT", dec("20"), false, 9447, 1889},
                                                     {"2", "Levy", dec("5"), true, 4860, 243}},
                                                    2132,
                                                    9447,
                                                    11579},
                                         WorkedCase{PriceMode::exclusive,
                                                    TaxRounding::per_document,
                                                    EXCLUSIVE1,
                                                    EXCLUSIVE2,
                                                    {{"1", "VAT", dec("20"), false, 9447, 1889},
                                                     {"2", "Levy", dec("5"), true, 4860, 243}},
                                                    2132,
                                                    9447,
                                                    11579},
                                         WorkedCase{PriceMode::inclusive,
                                                    TaxRounding::per_line,
                                                    INCLUSIVE1,
                                                    INCLUSIVE2,
                                                    {{"1", "VAT", dec("20"), false, 7711, 1543},
                                                     {"2", "Levy", dec("5"), true, 3857, 193}},
                                                    1736,
                                                    7711,
                                                    9447},
                                         WorkedCase{PriceMode::inclusive,
                                                    TaxRounding::per_document,
                                                    INCLUSIVE1,
                                                    INCLUSIVE2,
                                                    {{"1", "VAT", dec("20"), false, 7711, 1542},
                                                     {"2", "Levy", dec("5"), true, 3857, 193}},
                                                    1735,
                                                    7712,
                                                    9447}));

// Each line is 10 cents at 5 %, a tax of exactly half a cent, which makes the difference between
// the two roundings as large as possible for so few lines.
CalcInput three_dimes(TaxRounding rounding) {
    CalcInput in;
    in.currency = "EUR";
    in.tax_rates = {rate("v", "VAT", "5")};
    in.lines = {line("1", "0.10", {"v"}), line("1", "0.10", {"v"}), line("1", "0.10", {"v"})};
    in.tax_rounding = rounding;
    return in;
}

// Per line, 0.5 rounds up three times and gives 3. Per document, the sum 1.5 rounds once to 2,
// while each line still shows 1, so the line taxes do not add up to the document's.
TEST(ComputeTotals, PerDocumentRoundsEachTaxOnceWhileLinesShowTheirOwn) {
    const DocumentTotals per_line = totals(three_dimes(TaxRounding::per_line));
    EXPECT_EQ(per_line.tax_total, 3);
    EXPECT_EQ(per_line.total, 33);
    const DocumentTotals per_document = totals(three_dimes(TaxRounding::per_document));
    EXPECT_EQ(per_document.tax_total, 2);
    EXPECT_EQ(per_document.total, 32);
    for (const LineTotals& l : per_document.lines)
        EXPECT_EQ(l.tax_total, 1);
}

TEST(ComputeTotals, PerDocumentRoundsTwiceFromTheUnroundedSum) {
    // 0.01 including 99.984 % tax: the tax is 0.0049995999..., 0.005000 at six decimals, so
    // 0.01 on the document, where a single rounding (and each line) gives 0.
    CalcInput in;
    in.currency = "EUR";
    in.tax_rates = {rate("t", "Tax", "99.984")};
    in.lines = {line("1", "0.01", {"t"})};
    in.price_mode = PriceMode::inclusive;
    in.tax_rounding = TaxRounding::per_document;
    // The single cent is the inclusive total, so with 1 cent of tax nothing is left as taxable,
    // although the line itself shows no tax.
    const DocumentTotals t = totals(in);
    EXPECT_EQ(t.lines[0].tax_total, 0);
    EXPECT_EQ(t.tax_total, 1);
    EXPECT_EQ(t.taxable_total, 0);
    // The same input with only the rounding changed, to show that the cent comes from the second
    // rounding step.
    in.tax_rounding = TaxRounding::per_line;
    EXPECT_EQ(totals(in).tax_total, 0);
}

struct DiscountShareCase {
    std::vector<CalcLine> lines;
    std::optional<Discount> discount;
    // Minor units, unlike the discount above, which is given in major units.
    std::int64_t subtotal, discount_amount;
    std::vector<std::int64_t> shares;
    std::int64_t total;
};

// Shares follow the largest remainder, ties to the earlier line: 5 cents over three equal lines
// leaves 2 units after 1 each, hence 2, 2, 1. A negative line takes no share while a positive one
// exists, so the -100 goes entirely to the second line. When no line is positive the first one
// takes the whole discount. An empty document bounds even a fixed amount to its subtotal of 0.
TEST(ComputeTotals, SharesTheDocumentDiscountOverPositiveLines) {
    const std::vector<DiscountShareCase> cases = {
        {{line("1", "10.00"), line("1", "10.00"), line("1", "10.00")},
         amount("0.05"),
         3000,
         5,
         {2, 2, 1},
         2995},
        {{line("1", "10.00"), line("1", "10.00"), line("1", "10.00")},
         amount("10.00"),
         3000,
         1000,
         {334, 333, 333},
         2000},
        {{line("1", "-20.00"), line("1", "10.00")}, percent("10"), -1000, -100, {0, -100}, -900},
        {{line("1", "-20.00")}, percent("10"), -2000, -200, {-200}, -1800},
        {{line("1", "0"), line("1", "5.00")}, amount("1"), 500, 100, {0, 100}, 400},
        {{}, percent("10"), 0, 0, {}, 0},
        {{}, amount("5"), 0, 0, {}, 0},
    };
    for (const auto& c : cases) {
        CalcInput in;
        in.currency = "EUR";
        in.lines = c.lines;
        in.discount = c.discount;
        const DocumentTotals t = totals(in);
        EXPECT_EQ(t.subtotal, c.subtotal);
        EXPECT_EQ(t.discount, c.discount_amount);
        std::vector<std::int64_t> shares;
        for (const LineTotals& l : t.lines)
            shares.push_back(l.doc_discount);
        EXPECT_EQ(shares, c.shares);
        EXPECT_EQ(t.total, c.total);
    }
}

// The 50 discount is bounded by a subtotal of zero, and a rate that no line uses produces no
// breakdown entry.
TEST(ComputeTotals, NoLinesGiveZeroTotals) {
    CalcInput in;
    in.discount = amount("50");
    in.tax_rates = {rate("1", "VAT", "20")};
    const DocumentTotals t = totals(in);
    EXPECT_TRUE(t.lines.empty());
    EXPECT_TRUE(t.tax_breakdown.empty());
    EXPECT_EQ(t.subtotal, 0);
    EXPECT_EQ(t.discount, 0);
    EXPECT_EQ(t.total, 0);
}

// Quantity, price and discount are in major units; gross and amount are the expected minor units.
struct LineDiscountCase {
    const char* quantity;
    const char* price;
    std::optional<Discount> discount;
    std::int64_t gross, amount;
};

// 3 × 0.333 is 0.999, so gross is 100, while the half of it, 0.4995, rounds to 50 by itself.
// Percentages are held to 0..100 and negative amounts count as none. On a negative line an amount
// still subtracts, taking -10000 to -10500, whereas a percentage shrinks it toward zero: 10 %
// leaves -9000 and 150 % leaves 0.
TEST(ComputeTotals, LineDiscountIsTheDifferenceOfTwoRoundedAmounts) {
    const std::vector<LineDiscountCase> cases = {
        {"3", "0.333", percent("50"), 100, 50},
        {"1", "10.00", percent("150"), 1000, 0},
        {"1", "10.00", percent("-5"), 1000, 1000},
        {"1", "10.00", amount("25"), 1000, 0},
        {"1", "10.00", amount("-3"), 1000, 1000},
        {"1", "-100.00", amount("5"), -10000, -10500},
        {"1", "-100.00", percent("10"), -10000, -9000},
        {"1", "-100.00", percent("150"), -10000, 0},
        {"2", "7.50", std::nullopt, 1500, 1500},
    };
    for (const auto& c : cases) {
        CalcInput in;
        in.currency = "USD";
        in.lines = {line(c.quantity, c.price, {}, c.discount)};
        const DocumentTotals t = totals(in);
        EXPECT_EQ(t.lines[0].gross, c.gross) << c.quantity << " x " << c.price;
        EXPECT_EQ(t.lines[0].amount, c.amount) << c.quantity << " x " << c.price;
    }
}

TEST(ComputeTotals, UsesTheCurrencyDecimals) {
    CalcInput in;
    in.currency = "jpy";
    in.tax_rates = {rate("1", "Consumption", "10")};
    in.lines = {line("3", "333.5", {"1"})};
    DocumentTotals t = totals(in);
    EXPECT_EQ(t.exponent, 0u);
    EXPECT_EQ(t.currency, "jpy");
    EXPECT_EQ(t.lines[0].gross, 1001);
    EXPECT_EQ(t.tax_total, 100);

    // An unknown code falls back to two decimals, so the same line is now 1000.50, or 100050.
    in.currency = "XYZ";
    t = totals(in);
    EXPECT_EQ(t.exponent, 2u);
    EXPECT_EQ(t.currency, "XYZ");
    EXPECT_EQ(t.lines[0].gross, 100050);

    // Three decimals: 1.2345 is 1234.5 minor units, and the tie rounds away from zero.
    in.currency = "KWD";
    in.lines = {line("1", "1.2345")};
    EXPECT_EQ(totals(in).lines[0].gross, 1235);
}

// Inclusive mode is the telling case: the price must not be divided by the tax factors, so the
// taxable amount stays the discounted price and the total is the full 9447.
TEST(ComputeTotals, TaxExemptLinesCarryNoTax) {
    CalcInput in = worked_example(PriceMode::inclusive, TaxRounding::per_line);
    in.tax_exempt = true;
    const DocumentTotals t = totals(in);
    for (const LineTotals& l : t.lines) {
        EXPECT_TRUE(l.taxes.empty());
        EXPECT_EQ(l.taxable, l.amount - l.doc_discount);
    }
    EXPECT_TRUE(t.tax_breakdown.empty());
    EXPECT_EQ(t.tax_total, 0);
    EXPECT_EQ(t.total, 10497 - 1050);
}

// Covers a repeated id, an unknown id and a compound rate listed before a simple one on the same
// line.
TEST(ComputeTotals, ResolvesTaxIdsOncePerLineAndSkipsUnknownOnes) {
    CalcInput in;
    in.currency = "EUR";
    in.tax_rates = {rate("A", "Alpha", "10"), rate("B", "Beta", "1"),
                    rate("X", "Extra", "50", true), rate("Y", "Why", "20")};
    in.lines = {line("1", "100", {"B", "B", "nope"}), line("1", "100", {"A", "B"}),
                line("1", "100", {"X", "Y"})};
    const DocumentTotals t = totals(in);
    EXPECT_EQ(t.lines[0].taxes, (std::vector<LineTax>{{"B", 100}}));
    // The compound X is listed after the simple Y, and charged on the base plus Y.
    EXPECT_EQ(t.lines[2].taxes, (std::vector<LineTax>{{"Y", 2000}, {"X", 6000}}));
    std::vector<std::string> order;
    for (const auto& e : t.tax_breakdown)
        order.push_back(e.tax_id);
    // Entries follow their first use across the lines, with simple before compound within a line,
    // not the order of tax_rates. B comes first because the first line uses it, and A is new only
    // on the second.
    EXPECT_EQ(order, (std::vector<std::string>{"B", "A", "Y", "X"}));
    EXPECT_EQ(t.tax_breakdown[3].base, 12000);
}

// Both rates have id "1"; the second replaces the first instead of being charged beside it, so
// there is one entry and 20 % of 10000.
TEST(ComputeTotals, LaterRateWithTheSameIdWins) {
    CalcInput in;
    in.currency = "EUR";
    in.tax_rates = {rate("1", "Old", "10"), rate("1", "New", "20")};
    in.lines = {line("1", "100", {"1"})};
    const DocumentTotals t = totals(in);
    ASSERT_EQ(t.tax_breakdown.size(), 1u);
    EXPECT_EQ(t.tax_breakdown[0].name, "New");
    EXPECT_EQ(t.tax_total, 2000);
}

// A rate of -100 % makes the factor 1 - 1 = 0. The base stays 1000 and the tax is -1000, so the
// taxable amount is 1000 + 1000 = 2000, and the inclusive total remains 1000.
TEST(ComputeTotals, InclusiveFactorsOfZeroLeaveTheBaseUndivided) {
    CalcInput in;
    in.currency = "EUR";
    in.price_mode = PriceMode::inclusive;
    in.tax_rates = {rate("1", "Refund", "-100")};
    in.lines = {line("1", "10.00", {"1"})};
    const DocumentTotals t = totals(in);
    EXPECT_EQ(t.lines[0].tax_total, -1000);
    EXPECT_EQ(t.lines[0].taxable, 2000);
    EXPECT_EQ(t.total, 1000);
}

TEST(ComputeTotals, ReportsAmountsThatDoNotFitInsteadOfZero) {
    const std::vector<std::vector<CalcLine>> cases = {
        // Quantity × price beyond the decimal type.
        {line("100000000000000000000", "1000000000")},
        // Fits the decimal type but not 64-bit minor units (to_minor_units would give 0).
        {line("1000000000000000000", "100")},
        // Each line fits, their sum does not.
        {line("1", "90000000000000000"), line("1", "90000000000000000")},
        // 64 bits hold it, the page's numbers do not: one cent beyond 2^53 - 1 minor units.
        {line("1", "90071992547409.92")},
        {line("-1", "90071992547409.92")},
        // Each line within it, their sum beyond.
        {line("1", "50000000000000"), line("1", "50000000000000")},
    };
    for (const auto& lines : cases) {
        CalcInput in;
        in.currency = "EUR";
        in.lines = lines;
        // Called directly, because the error is the expected outcome. The assertion below must
        // stop the test on a value, as error() may only be read when there is none.
        const auto t = compute_totals(in);
        ASSERT_FALSE(t.has_value());
        EXPECT_EQ(t.error().kind, tv_core::CoreErrorKind::overflow);
        EXPECT_EQ(t.error().message, "Amount is too large");
    }
}

// The limit itself is accepted in both directions: 90071992547409.91 is 9007199254740991 cents,
// one below the smallest refused figure in the test above.
TEST(ComputeTotals, TakesAmountsUpTo2To53MinusOneMinorUnits) {
    CalcInput in;
    in.currency = "EUR";
    in.lines = {line("1", "90071992547409.91")};
    EXPECT_EQ(compute_totals(in).value().total, tv_core::money::MAX_AMOUNT);
    in.lines = {line("-1", "90071992547409.91")};
    EXPECT_EQ(compute_totals(in).value().total, -tv_core::money::MAX_AMOUNT);
}

// The discount comes back in major units with its digits intact: 12.5 % of 10.01 is 1.25125, not
// 1.25. An amount of 3 is cut to a base of 2, but against -2 it stays 3, since a negative base
// limits only from below.
TEST(LineDiscount, GivesTheUnroundedDiscountBoundedByTheBase) {
    EXPECT_EQ(line_discount(std::nullopt, dec("5")).value(), dec("0"));
    EXPECT_EQ(line_discount(percent("12.5"), dec("10.01")).value().to_string(), "1.25125");
    EXPECT_EQ(line_discount(amount("3"), dec("2")).value(), dec("2"));
    EXPECT_EQ(line_discount(amount("3"), dec("-2")).value(), dec("3"));
}

// The rate is written as text so that 7.50 keeps its trailing zero, while amounts are plain
// integers. The quoted name shows that strings are escaped.
TEST(TaxBreakdownJson, WritesMembersInOrderWithTheRateText) {
    const std::vector<TaxBreakdownEntry> entries = {{"3", "VAT", dec("20"), false, 9447, 1889},
                                                    {"4", "Levy \"x\"", dec("7.50"), true, -1, 0}};
    EXPECT_EQ(to_json(entries).dump(),
              R"([{"tax_id":"3","name":"VAT","rate":"20","compound":false,"base":9447,)"
              R"("amount":1889},{"tax_id":"4","name":"Levy \"x\"","rate":"7.50",)"
              R"("compound":true,"base":-1,"amount":0}])");
    EXPECT_EQ(to_json(std::vector<TaxBreakdownEntry>{}).dump(), "[]");
    // serialize adds a tax_breakdown member to an object that already has content. The ordered
    // type keeps insertion order, so "before" must stay first, and an empty list is written as []
    // rather than left out.
    nlohmann::ordered_json object;
    object["before"] = 1;
    TaxBreakdownEntry::serialize({}, object);
    EXPECT_EQ(object.dump(), R"({"before":1,"tax_breakdown":[]})");
}

// Compares the complete text, so adding, renaming or reordering a member of the totals fails here
// even when the figures are right.
TEST(DocumentTotalsJson, WritesTheTotalsInDeclaredOrder) {
    CalcInput in;
    in.currency = "EUR";
    in.tax_rates = {rate("1", "VAT", "20")};
    in.lines = {line("1", "10", {"1"})};
    EXPECT_EQ(to_json(totals(in)).dump(),
              R"({"currency":"EUR","exponent":2,"tax_inclusive":false,"lines":[{"gross":1000,)"
              R"("line_discount":0,"amount":1000,"doc_discount":0,"taxable":1000,"taxes":[)"
              R"({"tax_id":"1","amount":200}],"tax_total":200,"total":1200}],"subtotal":1000,)"
              R"("line_discount_total":0,"discount":0,"taxable_total":1000,"tax_breakdown":[)"
              R"({"tax_id":"1","name":"VAT","rate":"20","compound":false,"base":1000,)"
              R"("amount":200}],"tax_total":200,"total":1200})");
}

}  // namespace
