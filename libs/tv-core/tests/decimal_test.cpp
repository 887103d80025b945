/*
 * Checks decimal arithmetic, comparison, rounding and conversion at the edges of range and scale.
 * Numbers enter as text through money::parse_decimal and results are mostly compared as text, so
 * trailing zeros count: "50.00" and "50" are equal as values but differ as results. Two
 * parameterized suites run the arithmetic and rounding tables, one test per row, and plain tests
 * cover the rest.
 */
#include "tv_core/decimal.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tv_core/money.hpp"

namespace {

using tv_core::CoreErrorKind;
using tv_core::Decimal;
using tv_core::Rounding;

// ASSERT can't be used in a function that returns a value, so bad text is recorded as a failure
// and the test carries on with a default Decimal.
Decimal dec(const std::string& text) {
    auto d = tv_core::money::parse_decimal(text);
    EXPECT_TRUE(d.has_value()) << text;
    return d.value_or(Decimal{});
}

// Expected result text, or "overflow" / "division by zero" for the error kinds.
struct ArithmeticCase {
    const char* a;
    // One of + - * /; another character leaves the "unknown op" error in place and the row fails.
    char op;
    const char* b;
    // Compared character by character, so "-3.0" and "-3" are different outcomes.
    const char* expected;
};

// Names the case in test names and failures: "1.5 + 2.25 = 3.75".
void PrintTo(const ArithmeticCase& c, std::ostream* out) {
    *out << c.a << ' ' << c.op << ' ' << c.b << " = " << c.expected;
}

class DecimalArithmetic : public testing::TestWithParam<ArithmeticCase> {};

TEST_P(DecimalArithmetic, GivesExactOrRoundedResultOrError) {
    const auto& c = GetParam();
    const Decimal a = dec(c.a), b = dec(c.b);
    // Starts as an error of a kind that no row expects, so an operator the switch doesn't handle
    // can't pass as an expected overflow or division by zero.
    std::expected<Decimal, tv_core::CoreError> r =
        std::unexpected(tv_core::CoreError{CoreErrorKind::invalid_input, "unknown op"});
    switch (c.op) {
        case '+':
            r = a.checked_add(b);
            break;
        case '-':
            r = a.checked_sub(b);
            break;
        case '*':
            r = a.checked_mul(b);
            break;
        case '/':
            r = a.checked_div(b);
            break;
    }
    const std::string expected = c.expected;
    if (expected == "overflow") {
        // The streamed text is evaluated only when the assertion fails, which is when r does hold
        // a value to print. The success branch below uses error() in the same way.
        ASSERT_FALSE(r.has_value()) << r->to_string();
        EXPECT_EQ(r.error().kind, CoreErrorKind::overflow);
    } else if (expected == "division by zero") {
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().kind, CoreErrorKind::division_by_zero);
    } else {
        ASSERT_TRUE(r.has_value()) << r.error().message;
        EXPECT_EQ(r->to_string(), expected);
    }
}

// Sums keep the larger scale and products add the scales, up to 28 places: 1.5 * -2 is -3.0. A
// mantissa may not pass 79228162514264337593543950335. In 7922816251426433759354395033.5 + 0.05,
// rounding to one place would give a mantissa ending in 336, one too many, so the result falls to
// no places and ends in 034. Adding 0.5 to the maximum has no place left to drop and overflows.
// Results too small for 28 places become zero, not errors. Division ties go away from zero: half
// of the last place becomes 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecimalArithmetic,
    testing::Values(
        ArithmeticCase{"1.5", '+', "2.25", "3.75"}, ArithmeticCase{"50.00", '+', "0", "50.00"},
        ArithmeticCase{"-1", '+', "1", "0"}, ArithmeticCase{"0.1", '-', "0.3", "-0.2"},
        ArithmeticCase{"-2.5", '-', "-2.5", "0.0"},
        ArithmeticCase{"1.0000000000000000000000000001", '+', "1",
                       "2.0000000000000000000000000001"},
        // Digits that do not fit are rounded at the largest scale that holds the result,
        // including a carry that needs one more digit dropped.
        ArithmeticCase{"79228162514264337593543950335", '+', "0.4",
                       "79228162514264337593543950335"},
        ArithmeticCase{"7922816251426433759354395033.5", '+', "0.05",
                       "7922816251426433759354395034"},
        ArithmeticCase{"79228162514264337593543950335", '+', "1", "overflow"},
        ArithmeticCase{"79228162514264337593543950335", '+', "0.5", "overflow"},
        ArithmeticCase{"-79228162514264337593543950335", '-', "1", "overflow"},
        ArithmeticCase{"3", '*', "19.99", "59.97"}, ArithmeticCase{"3", '*', "0.333", "0.999"},
        ArithmeticCase{"1.5", '*', "-2", "-3.0"}, ArithmeticCase{"-0.5", '*', "0", "0.0"},
        ArithmeticCase{"1.2345678901234567890123456789", '*', "1.2345678901234567890123456789",
                       "1.5241578753238836750495351563"},
        ArithmeticCase{"0.0000000000000001", '*', "0.0000000000000001",
                       "0.0000000000000000000000000000"},
        ArithmeticCase{"79228162514264337593543950335", '*', "2", "overflow"},
        ArithmeticCase{"10000000000000000", '*', "10000000000000000", "overflow"},
        ArithmeticCase{"1", '/', "3", "0.3333333333333333333333333333"},
        ArithmeticCase{"2", '/', "3", "0.6666666666666666666666666667"},
        ArithmeticCase{"-2", '/', "3", "-0.6666666666666666666666666667"},
        ArithmeticCase{"10", '/', "4", "2.5"}, ArithmeticCase{"1.00", '/', "1", "1.00"},
        ArithmeticCase{"100", '/', "0.5", "200"}, ArithmeticCase{"-7", '/', "2", "-3.5"},
        ArithmeticCase{"40.50", '/', "1.26", "32.142857142857142857142857143"},
        ArithmeticCase{"0", '/', "5", "0"},
        ArithmeticCase{"1", '/', "0.0000000000000000000000000001", "10000000000000000000000000000"},
        ArithmeticCase{"0.0000000000000000000000000001", '/', "3",
                       "0.0000000000000000000000000000"},
        ArithmeticCase{"0.0000000000000000000000000002", '/', "3",
                       "0.0000000000000000000000000001"},
        // Powers of ten only move the point, with the same result as long division.
        ArithmeticCase{"40.50", '/', "100", "0.405"}, ArithmeticCase{"500", '/', "100", "5"},
        ArithmeticCase{"5", '/', "100", "0.05"}, ArithmeticCase{"7.50", '/', "0.10", "75"},
        ArithmeticCase{"-12.3", '/', "1", "-12.3"},
        ArithmeticCase{"0.0000000000000000000000000005", '/', "10",
                       "0.0000000000000000000000000001"},
        ArithmeticCase{"0.0000000000000000000000000004", '/', "10",
                       "0.0000000000000000000000000000"},
        ArithmeticCase{"1", '/', "0", "division by zero"},
        ArithmeticCase{"0", '/', "0.00", "division by zero"},
        ArithmeticCase{"79228162514264337593543950335", '/', "0.1", "overflow"}));

TEST(Decimal, ComparesByValueWhateverTheScale) {
    // Equal although the scales differ: 5000 with two places against 50 with none.
    EXPECT_EQ(dec("50.00"), dec("50"));
    EXPECT_LT(dec("-1"), dec("0.5"));
    EXPECT_GT(dec("1.10"), dec("1.09"));
    EXPECT_LT(dec("-2"), dec("-1.5"));
    // Bringing these two to a common scale would take a 57-digit mantissa, far beyond
    // max_mantissa, so a comparison that simply rescales one side would overflow.
    EXPECT_GT(dec("79228162514264337593543950335"), dec("0.0000000000000000000000000001"));
    EXPECT_LT(dec("-79228162514264337593543950335"), dec("-0.0000000000000000000000000001"));
    // The sign of a zero carries no weight in comparison.
    EXPECT_EQ(dec("-0"), dec("0.000"));
}

struct RoundCase {
    const char* value;
    // Number of decimals to keep; a value that already has fewer is left as it is, so 1.5 to 3
    // stays "1.5".
    std::uint32_t dp;
    // Decides exact ties only. 2.3451 lies above the midpoint and gives 2.35 even with half_even.
    Rounding mode;
    const char* expected;
};

// "2.345 to 2 half_even = 2.34".
void PrintTo(const RoundCase& c, std::ostream* out) {
    *out << c.value << " to " << c.dp << ' '
         << (c.mode == Rounding::half_even ? "half_even" : "half_away_from_zero") << " = "
         << c.expected;
}

class DecimalRounding : public testing::TestWithParam<RoundCase> {};

TEST_P(DecimalRounding, RoundsToTheGivenDecimals) {
    const auto& c = GetParam();
    EXPECT_EQ(dec(c.value).round_dp(c.dp, c.mode).to_string(), c.expected);
}

// With half_even the tie 2.345 goes down to 2.34 and 2.355 goes up to 2.36, each ending in an even
// digit. With half_away_from_zero, 10.005 and -10.005 move outward to 10.01 and -10.01. A negative
// value that rounds to zero loses its minus sign but keeps its places: -0.004 gives "0.00".
INSTANTIATE_TEST_SUITE_P(
    Cases, DecimalRounding,
    testing::Values(RoundCase{"2.345", 2, Rounding::half_even, "2.34"},
                    RoundCase{"2.355", 2, Rounding::half_even, "2.36"},
                    RoundCase{"2.5", 0, Rounding::half_even, "2"},
                    RoundCase{"3.5", 0, Rounding::half_even, "4"},
                    RoundCase{"2.3451", 2, Rounding::half_even, "2.35"},
                    RoundCase{"10.005", 2, Rounding::half_away_from_zero, "10.01"},
                    RoundCase{"-10.005", 2, Rounding::half_away_from_zero, "-10.01"},
                    RoundCase{"10.00499", 2, Rounding::half_away_from_zero, "10.00"},
                    RoundCase{"1.5", 3, Rounding::half_away_from_zero, "1.5"},
                    RoundCase{"-0.004", 2, Rounding::half_away_from_zero, "0.00"},
                    RoundCase{"0.9999999999999999999999999999", 0, Rounding::half_away_from_zero,
                              "1"}));

TEST(Decimal, ConvertsToSigned64BitIntegerWithinRange) {
    EXPECT_EQ(dec("9223372036854775807").to_i64().value(), INT64_MAX);
    EXPECT_EQ(dec("-9223372036854775808").to_i64().value(), INT64_MIN);
    // The fraction is cut off toward zero, so this is -12 and not -13.
    EXPECT_EQ(dec("-12.9").to_i64().value(), -12);
    // One more than INT64_MAX. The same magnitude is accepted with a minus sign, since the signed
    // range reaches one further below zero.
    EXPECT_EQ(dec("9223372036854775808").to_i64().error().kind, CoreErrorKind::overflow);
    // INT64_MIN has no positive counterpart in 64 signed bits, so its magnitude can't be formed by
    // plain negation in that type.
    EXPECT_EQ(Decimal::from_i64(INT64_MIN).to_string(), "-9223372036854775808");
}

TEST(Decimal, NormalizedDropsTrailingFractionalZeros) {
    EXPECT_EQ(dec("1234.5000").normalized().to_string(), "1234.5");
    EXPECT_EQ(dec("3.00").normalized().to_string(), "3");
    EXPECT_EQ(dec("0.000").normalized().to_string(), "0");
    // Zeros before the decimal point are part of the value and stay.
    EXPECT_EQ(dec("100").normalized().to_string(), "100");
}

TEST(Decimal, FromPartsRefusesMantissaOrScaleOutOfRange) {
    // Covers the first value past each limit: one above the largest mantissa, then a scale of 29
    // where 28 is the most.
    EXPECT_EQ(Decimal::from_parts(Decimal::max_mantissa + 1, 0, false).error().kind,
              CoreErrorKind::overflow);
    EXPECT_FALSE(Decimal::from_parts(1, 29, false).has_value());
    EXPECT_EQ(Decimal::from_parts(5, 2, true)->to_string(), "-0.05");
    // A zero built with the negative flag comes out without it, so no "-0.00" can arise this way.
    EXPECT_FALSE(Decimal::from_parts(0, 2, true)->is_negative());
}

}  // namespace
