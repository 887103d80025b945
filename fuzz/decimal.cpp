// Decimal text and money formatting. The input is one or two decimal texts
// (split at the first newline); the second also picks a currency and a locale.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "tv_core/decimal.hpp"
#include "tv_core/locale.hpp"
#include "tv_core/money.hpp"
#include "tv_core/try.hpp"

namespace {

using tv_core::Decimal;
namespace money = tv_core::money;
namespace locale = tv_core::locale;

// Accepts ASCII digits only, whatever the C locale, and is defined for negative char values too.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Optional minus, digits, and a point followed by exactly scale digits when scale > 0.
bool well_formed(const Decimal& d) {
    // Checks the text against the value's own scale and sign. "-0", ".5" and "007" are refused,
    // while "0.50" passes only for a scale of 2.
    const std::string text = d.to_string();
    std::string_view rest = text;
    if (rest.starts_with('-')) {
        if (d.is_zero())
            return false;
        rest.remove_prefix(1);
    }
    const auto point = rest.find('.');
    // Without a point, find gives npos and substr takes the whole rest.
    const std::string_view whole = rest.substr(0, point);
    if (whole.empty() || (whole.size() > 1 && whole[0] == '0'))
        return false;
    for (char c : whole)
        if (!is_digit(c))
            return false;
    if (point == std::string_view::npos)
        return d.scale() == 0;
    const std::string_view fraction = rest.substr(point + 1);
    for (char c : fraction)
        if (!is_digit(c))
            return false;
    return fraction.size() == d.scale() && d.scale() <= Decimal::max_scale;
}

void check_text_round_trip(const Decimal& d) {
    FUZZ_CHECK(well_formed(d), d.to_string());
    auto again = money::parse_decimal(d.to_string());
    // The scale is compared besides the value, so 1.50 may not come back as 1.5.
    FUZZ_CHECK(again && *again == d && again->scale() == d.scale(), d.to_string());
}

// |d − rounded| is at most half a unit of the last kept digit, and an exact half goes away
// from zero.
void check_rounding(const Decimal& d) {
    for (std::uint32_t dp = 0; dp <= 6; ++dp) {
        const Decimal rounded = d.round_dp(dp);
        // Fewer places than asked for are fine: 1.5 needs no padding to satisfy four.
        FUZZ_CHECK(rounded.scale() <= dp, d.to_string());
        auto diff = d.checked_sub(rounded);
        // The difference may not be representable; this precision is then passed over.
        if (!diff)
            continue;
        // Five units one place beyond the last kept digit. For dp 2 that is 0.005, so 1.005 must
        // become 1.01: the difference is exactly half, and the result has to be the larger in
        // magnitude.
        auto half = Decimal::from_parts(5, dp + 1, false);
        FUZZ_CHECK(half && diff->abs() <= *half, d.to_string() + " to " + std::to_string(dp));
        if (diff->abs() == *half)
            FUZZ_CHECK(rounded.abs() > d.abs(), d.to_string() + " half to " + std::to_string(dp));
    }
}

// The checked and plain conversions must agree, with the plain one giving 0 where the other
// reports an error. For -12.345 and dp 2 both give -1235, which is rebuilt from magnitude 1235 and
// a minus sign as -12.35. The magnitude is taken in 128 bits because negating the lowest 64-bit
// value would overflow.
void check_minor_units(const Decimal& d) {
    for (std::uint32_t dp : {0u, 2u, 3u}) {
        auto minor = money::to_minor_units_checked(d, dp);
        const std::int64_t plain = money::to_minor_units(d, dp);
        if (!minor) {
            FUZZ_CHECK(plain == 0, d.to_string());
            FUZZ_CHECK(minor.error().message == "Amount is too large", minor.error().message);
            continue;
        }
        FUZZ_CHECK(plain == *minor, d.to_string());
        // Back to major units: exactly the rounded value.
        auto major = Decimal::from_parts(
            static_cast<tv_core::UInt128>(*minor < 0 ? -static_cast<tv_core::Int128>(*minor)
                                                     : static_cast<tv_core::Int128>(*minor)),
            dp, *minor < 0);
        FUZZ_CHECK(major && *major == d.round_dp(dp), d.to_string());
    }
}

// The formatted amount holds exactly the amount's digits, with the currency's decimals.
void check_money_text(std::int64_t amount, std::string_view picks) {
    // The first byte picks the currency and the second the locale, wrapped to the table sizes; a
    // missing byte picks entry 0.
    const std::uint8_t a = picks.empty() ? 0 : static_cast<std::uint8_t>(picks[0]);
    const std::uint8_t b = picks.size() < 2 ? 0 : static_cast<std::uint8_t>(picks[1]);
    const auto& currency = money::CURRENCIES[a % money::CURRENCIES.size()];
    const auto& row = locale::LOCALES[b % locale::LOCALES.size()];
    const std::string text =
        locale::format_money(amount, currency.code, locale::number_format(row));

    // Subtracting from zero in unsigned arithmetic gives the right magnitude even for the lowest
    // int64 value.
    const std::uint64_t magnitude =
        amount < 0 ? 0 - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
    std::string expected = std::to_string(magnitude);
    // Pads so that at least one digit stands before the decimals. With exponent 2, an amount of 5
    // becomes "005", the digits of 0.05.
    if (expected.size() < currency.exponent + 1)
        expected.insert(0, currency.exponent + 1 - expected.size(), '0');
    // Drops separators, sign and currency symbol, so the comparison expects ASCII digits from
    // every locale in the table.
    std::string digits;
    for (char c : text)
        if (is_digit(c))
            digits.push_back(c);
    FUZZ_CHECK(digits == expected, text);
    // Negative amounts carry the one minus sign, U+2212; no other sign is written.
    FUZZ_CHECK(text.starts_with("\u2212") == (amount < 0), text);

    // Any text as the currency code: never a crash.
    tv_core::ignore_result(locale::format_money(amount, picks, locale::number_format(row)));
}

// format_decimal in en-US reads back as the value rounded half to even.
void check_decimal_text(std::string_view text, const Decimal& d) {
    // The rounding differs from the default one checked above: at two places 0.125 shows as 0.12
    // here, while round_dp(2) gives 0.13.
    const auto format = locale::number_format(locale::find_locale("en-US"));
    for (std::uint32_t places : {0u, 2u, 4u}) {
        std::string shown = locale::format_decimal(text, format, places);
        // Takes out the en-US grouping commas before the text is parsed again.
        std::erase(shown, ',');
        auto back = money::parse_decimal(shown);
        FUZZ_CHECK(back && *back == d.round_dp(places, tv_core::Rounding::half_even), shown);
    }
}

void check_pair(const Decimal& a, const Decimal& b) {
    auto ab = a.checked_add(b);
    auto ba = b.checked_add(a);
    // Swapping the operands may change neither the result nor whether there is one.
    FUZZ_CHECK(ab.has_value() == ba.has_value() && (!ab || *ab == *ba), a.to_string());
    auto mab = a.checked_mul(b);
    auto mba = b.checked_mul(a);
    FUZZ_CHECK(mab.has_value() == mba.has_value() && (!mab || *mab == *mba), a.to_string());
    if (mab)
        check_text_round_trip(*mab);

    const auto order = a <=> b;
    // Comparing 0 with an ordering reverses it, so less must answer greater.
    FUZZ_CHECK((b <=> a) == (0 <=> order), a.to_string() + " " + b.to_string());
    // When the difference is representable, its sign must match the comparison: 1.5 against 2
    // orders as less and leaves -0.5.
    if (auto diff = a.checked_sub(b)) {
        check_text_round_trip(*diff);
        FUZZ_CHECK(diff->is_zero() == (order == 0), a.to_string() + " " + b.to_string());
        FUZZ_CHECK(diff->is_negative() == (order < 0), a.to_string() + " " + b.to_string());
    }
    auto quotient = a.checked_div(b);
    // Dividing by zero must fail with its own error kind. With any other divisor a missing
    // quotient is accepted.
    if (b.is_zero())
        FUZZ_CHECK(!quotient && quotient.error().kind == tv_core::CoreErrorKind::division_by_zero,
                   a.to_string());
    else if (quotient)
        check_text_round_trip(*quotient);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto newline = input.find('\n');
    const std::string_view first = input.substr(0, newline);
    const std::string_view second =
        newline == std::string_view::npos ? std::string_view{} : input.substr(newline + 1);

    // Runs before the strict parser, whose refusal ends the input.
    if (const auto lenient = money::parse_decimal_lenient(first))
        check_text_round_trip(*lenient);

    auto a = money::parse_decimal(first);
    if (!a) {
        // A refusal must carry the usual message, except for texts containing e or E, which may
        // fail with another one.
        FUZZ_CHECK(a.error().message.starts_with("Invalid decimal") ||
                       first.find_first_of("eE") != std::string_view::npos,
                   a.error().message);
        return 0;
    }
    check_text_round_trip(*a);
    check_rounding(*a);
    check_minor_units(*a);
    check_decimal_text(first, *a);
    // With 0 places the rounded value itself serves as a count of minor units: 1234.5 gives 1235,
    // shown as 12.35 in a currency with two decimals. Values too large for that are left out.
    if (auto amount = money::to_minor_units_checked(*a, 0))
        check_money_text(*amount, second);

    if (auto b = money::parse_decimal(second))
        check_pair(*a, *b);
    return 0;
}
