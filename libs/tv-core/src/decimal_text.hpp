#pragma once

#include <expected>
#include <string_view>

#include "tv_core/decimal.hpp"

// The two readers of decimal text behind money::parse_decimal, which decides between them.
namespace tv_core::decimal_text {

// Sign, digits with at most one point, underscores after a first digit; no exponent.
[[nodiscard]] std::expected<Decimal, CoreError> parse_plain(std::string_view text);
// A plain mantissa, e or E, and a signed whole exponent.
[[nodiscard]] std::expected<Decimal, CoreError> parse_scientific(std::string_view text);

}  // namespace tv_core::decimal_text
