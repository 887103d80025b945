/*
 * Checks the currency table, the two decimal readers, the conversion to minor units and the
 * splitting of a total by weights. parse_decimal is the strict reader, whose refusals are compared
 * word for word; parse_decimal_lenient accepts symbols, codes and grouping marks. Values are
 * compared through to_string, so the number of decimals kept counts as part of the result. The
 * conversion tests feed parse_decimal's values to to_minor_units and its checked form. A shared
 * table of cases also holds the JSON discount reader to the lenient reader's answers.
 */
#include "tv_core/money.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "number_reading_cases.hpp"
#include "tv_core/json_reader.hpp"

namespace {

using namespace tv_core::money;
using tv_core::Decimal;

TEST(Currencies, TableHoldsSixtyEightUniqueCodesWithTheirMinorUnits) {
    std::set<std::string_view> codes;
    // Collects the currencies that depart from two decimals, so that a wrong exponent in a row
    // shows up as a missing or an extra code. The order within the table is left free, except for
    // its first and last rows.
    std::vector<std::string_view> no_minor, three;
    for (const Currency& c : CURRENCIES) {
        codes.insert(c.code);
        if (c.exponent == 0)
            no_minor.push_back(c.code);
        if (c.exponent == 3)
            three.push_back(c.code);
    }
    EXPECT_EQ(codes.size(), 68u);
    EXPECT_THAT(no_minor, testing::UnorderedElementsAre("ISK", "UGX", "RWF", "XOF", "XAF", "VND",
                                                        "JPY", "KRW", "CLP"));
    EXPECT_THAT(three, testing::UnorderedElementsAre("KWD", "BHD", "OMR", "JOD"));
    EXPECT_EQ(CURRENCIES.front().code, "USD");
    EXPECT_EQ(CURRENCIES.back().code, "FJD");
    EXPECT_EQ(find_currency("eur")->symbol, "€");
}

TEST(Currencies, DecimalsMatchCodeIgnoringAsciiCaseOnly) {
    // A code that isn't in the table counts as having two decimals, so " EUR" and "EURO" reach 2
    // by that default. The last case passes its length explicitly to keep the NUL byte: its four
    // characters must not match JPY, which would give 0.
    const std::vector<std::pair<std::string, std::uint32_t>> cases = {
        {"JPY", 0}, {"jpy", 0},  {"KWD", 3},  {"EUR", 2}, {"XYZ", 2},
        {"", 2},    {" EUR", 2}, {"EURO", 2}, {"kWd", 3}, {std::string("JPY\0", 4), 2}};
    for (const auto& [code, decimals] : cases)
        EXPECT_EQ(currency_decimals(code), decimals) << code;
}

struct MinorCase {
    const char* value;
    // Number of decimals of the target unit; 2 turns 19.9 into 1990.
    std::uint32_t dp;
    std::int64_t expected;
};

TEST(ToMinorUnits, RoundsHalfAwayFromZeroAndGivesZeroOutsideRange) {
    // Ties move away from zero on both sides: 10.005 at two decimals is 1000.5 units and becomes
    // 1001, its negative -1001. The two values ending in 07 and 08 are the exact ends of the
    // 64-bit range. The range reaches one unit further below zero than above, so the positive .08
    // has no result and gives 0, which the caller can't tell from a true zero.
    const std::vector<MinorCase> cases = {
        {"10.005", 2, 1001},
        {"-10.005", 2, -1001},
        {"2.5", 0, 3},
        {"1000.5", 0, 1001},
        {"100000000000000000000", 2, 0},
        {"19.9", 2, 1990},
        {"1.2345", 3, 1235},
        {"92233720368547758.07", 2, INT64_MAX},
        {"-92233720368547758.08", 2, INT64_MIN},
        {"92233720368547758.08", 2, 0},
        {"-0.004", 2, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_minor_units(parse_decimal(c.value).value(), c.dp), c.expected) << c.value;
    }
}

TEST(ToMinorUnits, CheckedFormReportsTheOverflow) {
    const auto big = to_minor_units_checked(parse_decimal("100000000000000000000").value(), 2);
    // error() may be read only when no value is held, so this has to end the test on failure.
    ASSERT_FALSE(big.has_value());
    EXPECT_EQ(big.error().kind, tv_core::CoreErrorKind::overflow);
    EXPECT_EQ(big.error().message, "Amount is too large");
    // Too many decimals overflow even a small value: 1.5 at 40 decimals would need 41 digits. Zero
    // is zero at any number of decimals, so it still succeeds.
    EXPECT_EQ(to_minor_units_checked(parse_decimal("1.5").value(), 40).error().kind,
              tv_core::CoreErrorKind::overflow);
    EXPECT_EQ(to_minor_units_checked(Decimal{}, 40).value(), 0);
}

// Expected: the value's text (its scale shows), or the refusal message.
struct ParseCase {
    const char* text;
    const char* expected;
};

TEST(ParseDecimal, ReadsPlainAndScientificFormsKeepingTheScale) {
    // The scale is the number of decimals, and an exponent shifts it: 1.50e1 moves the point one
    // place and leaves 15.0. At most 28 decimals are kept, so 1e-30 becomes a zero with 28 of
    // them. Zero drops its minus sign. 79228162514264337593543950335 is 2^96 - 1, the largest
    // number the digits may form once the point is taken out; 7922816251426433759354395033.46
    // rounds to exactly those digits with one decimal.
    const std::vector<ParseCase> cases = {
        {"19.99", "19.99"},
        {"19.90", "19.90"},
        {"-0.5", "-0.5"},
        {"+3", "3"},
        {"1_000.5", "1000.5"},
        {"1_", "1"},
        {"1._5", "1.5"},
        {".5", "0.5"},
        {"5.", "5"},
        {"007", "7"},
        {"-0", "0"},
        {"-0.00", "0.00"},
        {"1e3", "1000"},
        {"2.5E-1", "0.25"},
        {"1.5e3", "1500"},
        {"2E-2", "0.02"},
        {"1.50e1", "15.0"},
        {"1E+2", "100"},
        {"0e5", "0"},
        {"1e-30", "0.0000000000000000000000000000"},
        {"5e-29", "0.0000000000000000000000000001"},
        // Fractional digits beyond what fits are rounded half away from zero.
        {"0.12345678901234567890123456789", "0.1234567890123456789012345679"},
        {"0.00000000000000000000000000005", "0.0000000000000000000000000001"},
        {"-0.00000000000000000000000000004", "0.0000000000000000000000000000"},
        {"79228162514264337593543950335.4", "79228162514264337593543950335"},
        {"7922816251426433759354395033.46", "7922816251426433759354395033.5"},
        // Rounding up at one decimal would exceed 96 bits, so the value rounds at none.
        {"7922816251426433759354395033.56", "7922816251426433759354395034"},
        {"79228162514264337593543950335", "79228162514264337593543950335"},
        {"0000000000000000000000000000000001", "1"},
    };
    for (const auto& c : cases) {
        // The text goes through to_string because comparing values alone could miss the scale,
        // such as 19.9 against 19.90.
        auto d = parse_decimal(c.text);
        ASSERT_TRUE(d.has_value()) << c.text << ": " << d.error().message;
        EXPECT_EQ(d->to_string(), c.expected) << c.text;
    }
}

TEST(ParseDecimal, RefusesWithExactMessages) {
    // The message names the first rule that is broken, and callers may show it, so the wording is
    // fixed. An underscore may follow a digit but can't come first, even after a sign. One above
    // 2^96 - 1 has too many digits, while the same limit with .5 added fails later, once rounding
    // has lifted it by one. In e5 the part before the e is empty, which gives the message for
    // empty text.
    const std::vector<ParseCase> cases = {
        {"", "Invalid decimal: empty"},
        {"-", "Invalid decimal: no digits found"},
        {"+", "Invalid decimal: no digits found"},
        {".", "Invalid decimal: no digits found"},
        {"1.2.3", "Invalid decimal: two decimal points"},
        {"_1", "Invalid decimal: must start lead with a number"},
        {"-_1", "Invalid decimal: must start lead with a number"},
        {"12a", "Invalid decimal: unknown character"},
        {"1,5", "Invalid decimal: unknown character"},
        {" 12", "Invalid decimal: unknown character"},
        {"12 ", "Invalid decimal: unknown character"},
        {"1-2", "Invalid decimal: unknown character"},
        {"10%", "Invalid decimal: unknown character"},
        {"79228162514264337593543950336", "Invalid decimal: overflow from too many digits"},
        {"123456789012345678901234567890", "Invalid decimal: overflow from too many digits"},
        {"79228162514264337593543950335.5",
         "Invalid decimal: overflow from mantissa after rounding"},
        // Scientific notation, tried because the text holds an e.
        {"1e", "Invalid decimal: invalid exponent"},
        {"1e+", "Invalid decimal: invalid exponent"},
        {"1e1.5", "Invalid decimal: invalid exponent"},
        {"1e_1", "Invalid decimal: invalid exponent"},
        {"e5", "Invalid decimal: empty"},
        {"1.2.3e4", "Invalid decimal: two decimal points"},
        {"1e29", "Invalid decimal: overflow from scientific notation"},
        {"1e99999999999999999999", "Invalid decimal: overflow from scientific notation"},
    };
    for (const auto& c : cases) {
        auto d = parse_decimal(c.text);
        // The text after << is built only when the check fails, which is when a value exists to
        // print.
        ASSERT_FALSE(d.has_value()) << c.text << " gave " << d->to_string();
        EXPECT_EQ(d.error().message, c.expected) << c.text;
        EXPECT_EQ(d.error().kind, tv_core::CoreErrorKind::invalid_decimal);
    }
}

TEST(ParseDecimalLenient, ReadsNumbersAsPeopleTypeThem) {
    const std::vector<ParseCase> cases = {
        {"€1,234.50", "1234.50"},
        {"$ 19.99 USD", "19.99"},
        {"+5", "5"},
        {"1 000", "1000"},
        {"1\u00a0234,56", "1234.56"},
        {"1'234.50", "1234.50"},
        {"-€5", "-5"},
        {"", "0"},
        {"  ", "0"},
        // A mark not followed by exactly three digits cannot group them: it is the decimal mark.
        {"12,50 €", "12.50"},
        {"1.234,50", "1234.50"},
        {"1.234.567,89", "1234567.89"},
        {"1,234", "1234"},
        {"1,5", "1.5"},
        {",5", "0.5"},
        {"5.", "5"},
        // Every minus sign people and programs write.
        {"\u221220", "-20"},
        {"\u201220", "-20"},
        {"\u201320", "-20"},
        {"\u201420", "-20"},
        {"\ufe6320", "-20"},
        {"\uff0d20", "-20"},
        {"IRPF \u221215%", "-15"},
        // A code or symbol may touch the number; any other word stands apart.
        {"EUR12", "12"},
        {"100kr", "100"},
        {"R100", "100"},
        {"3 hrs", "3"},
    };
    for (const auto& c : cases) {
        auto read = parse_decimal_lenient(c.text);
        ASSERT_TRUE(read.has_value()) << c.text << ": " << read.error().message;
        EXPECT_EQ(read->to_string(), c.expected) << c.text;
    }
}

TEST(ParseDecimalLenient, RefusesTextThatIsNoNumber) {
    // Some of these are valid elsewhere: parse_decimal reads 1e3, and group_digits writes 1,23,456
    // in the Indian way, but here groups must have three digits. Two numbers in one text, as in
    // "12 USD 5", are refused rather than joined, and a minus sign must come once and before the
    // number.
    for (const char* text : {"abc", "12-3", "1e3", "1e2", "1/2", "12abc", "12e", "12 USD 5", "12 5",
                             "1.2.3", "1,23,456", "1.2,3,4", "--5", "5-", "-", "."}) {
        auto read = parse_decimal_lenient(text);
        ASSERT_FALSE(read.has_value()) << text << " gave " << read->to_string();
        EXPECT_EQ(read.error().kind, tv_core::CoreErrorKind::invalid_decimal) << text;
    }
}

// The shared table holds both readers, the page's and this one, to the same cases.
TEST(ParseDecimalLenient, ReadsTheSharedTableAsThePageDoes) {
    const auto table = test_support::number_reading_table();
    // The table's currencies are this table's rows, so the page's tests lean on the same ones.
    for (const auto& currency : table.currencies) {
        const Currency* row = find_currency(currency.at("code").get<std::string>());
        ASSERT_NE(row, nullptr) << currency.dump();
        EXPECT_EQ(row->symbol, currency.at("symbol").get<std::string>()) << currency.dump();
        EXPECT_EQ(row->exponent, currency.at("exponent").get<std::uint32_t>()) << currency.dump();
    }
    // Keeps an empty or cut-off table from passing because the loop had little to check.
    ASSERT_GT(table.cases.size(), 100u);
    for (const auto& c : table.cases) {
        const auto read = parse_decimal_lenient(c.text);
        // A discount's value crosses as JSON text and is read alike.
        const auto discount = tv_core::json::read_decimal(nlohmann::json(c.text));
        // A case without a reading must be refused by both readers.
        if (!c.reads) {
            EXPECT_FALSE(read.has_value()) << c.text << " gave " << read->to_string();
            EXPECT_FALSE(discount.has_value()) << c.text << " gave " << discount->to_string();
            continue;
        }
        // An empty reading stands for blank input, which the page leaves empty and these readers
        // turn into 0.
        const std::string expected = c.reads->empty() ? "0" : *c.reads;
        ASSERT_TRUE(read.has_value()) << c.text << ": " << read.error().message;
        EXPECT_EQ(read->to_string(), expected) << c.text;
        ASSERT_TRUE(discount.has_value()) << c.text << ": " << discount.error().message;
        EXPECT_EQ(discount->to_string(), expected) << c.text;
    }
}

struct AllocateCase {
    std::int64_t total;
    std::vector<std::int64_t> weights;
    std::vector<std::int64_t> expected;
};

TEST(Allocate, SharesByLargestRemainderSummingToTheTotal) {
    // Shares are rounded toward zero first, and the units left over go to the largest remainders.
    // 1050 over 5997 and 4500 gives 599.87 and 450.13, so 599 and 450, and the missing unit goes
    // to the first. Equal remainders favour the earlier place: 5 over three equal weights is 2, 2,
    // 1. If all weights are zero, the first place takes the total. Two weights of INT64_MAX have a
    // sum beyond 64 bits, so the arithmetic has to be wider than that.
    const std::vector<AllocateCase> cases = {
        {100, {1, 1, 1}, {34, 33, 33}},
        {5, {1000, 1000, 1000}, {2, 2, 1}},
        {-100, {1, 1, 1}, {-34, -33, -33}},
        {1050, {5997, 4500}, {600, 450}},
        {7, {0, 0}, {7, 0}},
        {0, {3, 5, 8}, {0, 0, 0}},
        {10, {1, 0}, {10, 0}},
        {10, {7}, {10}},
        {1, {1, 3}, {0, 1}},
        {INT64_MAX, {INT64_MAX, INT64_MAX}, {INT64_MAX / 2 + 1, INT64_MAX / 2}},
        {INT64_MIN, {1, 1}, {INT64_MIN / 2, INT64_MIN / 2}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(allocate(c.total, c.weights), c.expected) << c.total;
    }
}

}  // namespace
