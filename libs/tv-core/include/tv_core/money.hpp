#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "tv_core/decimal.hpp"
#include "tv_core/error.hpp"

// Money amounts are signed 64-bit integers in the minor unit of their currency (cents of EUR,
// whole yen of JPY, fils of KWD); the currency travels beside the amount, never inside it.
namespace tv_core::money {

struct Currency {
    std::string_view code;    // three upper-case ISO 4217 letters
    std::string_view symbol;  // UTF-8; not unique (kr, Rs, ¥)
    std::string_view name;    // English
    std::uint32_t exponent;   // minor-unit decimals: 0, 2 or 3
};

// The 68 supported currencies, in the order the interface lists them.
extern const std::array<Currency, 68> CURRENCIES;

// The row whose code equals `code`, ASCII letters compared without regard to case and every other
// byte exactly; no trimming. nullptr when no row matches.
const Currency* find_currency(std::string_view code);

// The currency's minor-unit decimals; 2 for a code that is not in the table.
std::uint32_t currency_decimals(std::string_view code);

// The largest amount in minor units, either side of zero: 2^53 - 1, the largest integer the page
// reads exactly (EUR 90,071,992,547,409.91). Amounts beyond it are refused as amount_too_large().
inline constexpr std::int64_t MAX_AMOUNT = (std::int64_t{1} << 53) - 1;

// The amount, or amount_too_large() when it lies beyond MAX_AMOUNT either side of zero.
[[nodiscard]] std::expected<std::int64_t, CoreError> check_amount(std::int64_t amount);

// value rounded to dp decimals half away from zero, times 10^dp; 0 when that lies outside the
// signed 64-bit range. Callers that must not turn an enormous amount into 0 use the checked form.
std::int64_t to_minor_units(const Decimal& value, std::uint32_t dp);
// The same, but an amount outside the signed 64-bit range is a CoreErrorKind::overflow error.
[[nodiscard]] std::expected<std::int64_t, CoreError> to_minor_units_checked(const Decimal& value,
                                                                            std::uint32_t dp);

// a + b and a - b in minor units; a result beyond MAX_AMOUNT either side of zero is
// amount_too_large() rather than a figure the page cannot read, or a wrapped one.
[[nodiscard]] std::expected<std::int64_t, CoreError> add(std::int64_t a, std::int64_t b);
[[nodiscard]] std::expected<std::int64_t, CoreError> sub(std::int64_t a, std::int64_t b);

// Decimal text: the plain form (optional sign, digits with at most one point, underscores after a
// first digit; "19.90" keeps scale 2), else scientific notation when the text holds e or E
// ("1.5e3" is 1500, "2E-2" is 0.02; the scale is the mantissa's scale minus the exponent, at
// least 0). Fractional digits beyond what the type holds are rounded half away from zero; an
// integer part that does not fit is refused. Errors are CoreErrorKind::invalid_decimal with the
// texts "Invalid decimal: ...".
[[nodiscard]] std::expected<Decimal, CoreError> parse_decimal(std::string_view text);

// A number as people type it: a currency symbol or code and a unit word before or after it
// (letters against the digits only when they are a currency's code or symbol), blanks and
// apostrophes grouping its digits, any of the usual minus signs before it; a mark not followed by
// exactly three digits is the decimal mark ("12,50" is 12.50, "1.234,50" is 1234.50), as is the
// last of two kinds of mark. Blank text is 0. Letters, slashes, signs or a second number between
// the digits ("1e2", "1/2", "12-3") are an invalid_decimal error, never another number.
[[nodiscard]] std::expected<Decimal, CoreError> parse_decimal_lenient(std::string_view text);

// Shares `total` over `weights` (each zero or positive) by largest remainder: one share per
// weight, in order, summing exactly to the total. All weights 0: the first share takes it all.
std::vector<std::int64_t> allocate(std::int64_t total, std::span<const std::int64_t> weights);

}  // namespace tv_core::money
