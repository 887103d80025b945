#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>

#include "tv_core/error.hpp"

namespace tv_core {

__extension__ typedef unsigned __int128 UInt128;
__extension__ typedef __int128 Int128;

enum class Rounding {
    half_away_from_zero,  // money: 0.005 -> 0.01, -0.005 -> -0.01
    half_even,            // display of quantities and rates: 2.345 -> 2.34, 2.355 -> 2.36
};

// A decimal number: sign, 96-bit mantissa and a scale of 0 to 28 (value = mantissa × 10^-scale).
// The scale is kept: 50.00 and 50 compare equal but print as "50.00" and "50". Zero is never
// negative, so "-0" reads and prints as "0".
//
// Every operation is checked. Addition, subtraction and multiplication are exact while the result
// fits; a result with more digits than fit is rounded half away from zero at the largest scale
// that holds it, and a result whose integer part does not fit is a CoreErrorKind::overflow error.
// Division is carried to the full precision of the type.
//
// Text is read by money::parse_decimal (plain and scientific forms, with its exact messages).
class Decimal {
  public:
    static constexpr std::uint32_t max_scale = 28;
    static constexpr UInt128 max_mantissa = (UInt128{1} << 96) - 1;

    constexpr Decimal() = default;

    static Decimal from_i64(std::int64_t value);
    // mantissa × 10^-scale; fails when the mantissa has more than 96 bits or the scale exceeds 28.
    [[nodiscard]] static std::expected<Decimal, CoreError> from_parts(UInt128 mantissa,
                                                                      std::uint32_t scale,
                                                                      bool negative);

    UInt128 mantissa() const { return mantissa_; }
    std::uint32_t scale() const { return scale_; }
    bool is_zero() const { return mantissa_ == 0; }
    bool is_negative() const { return negative_; }

    Decimal negated() const;
    Decimal abs() const;

    [[nodiscard]] std::expected<Decimal, CoreError> checked_add(const Decimal& other) const;
    [[nodiscard]] std::expected<Decimal, CoreError> checked_sub(const Decimal& other) const;
    [[nodiscard]] std::expected<Decimal, CoreError> checked_mul(const Decimal& other) const;
    [[nodiscard]] std::expected<Decimal, CoreError> checked_div(const Decimal& other) const;

    // At most dp fractional digits; a value with fewer is returned unchanged (scale kept).
    Decimal round_dp(std::uint32_t dp, Rounding mode = Rounding::half_away_from_zero) const;
    // The same value without trailing fractional zeros (1234.5000 -> 1234.5, 3.00 -> 3).
    Decimal normalized() const;
    // The integer part, truncated toward zero; fails outside the signed 64-bit range.
    [[nodiscard]] std::expected<std::int64_t, CoreError> to_i64() const;

    // Optional minus, the digits, and a point followed by exactly scale digits when scale > 0.
    std::string to_string() const;

    friend bool operator==(const Decimal& a, const Decimal& b);
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);

  private:
    constexpr Decimal(UInt128 mantissa, std::uint32_t scale, bool negative)
        : mantissa_(mantissa), scale_(scale), negative_(negative && mantissa != 0) {}
    friend class DecimalBuilder;

    UInt128 mantissa_ = 0;
    std::uint32_t scale_ = 0;
    bool negative_ = false;
};

}  // namespace tv_core
