#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tv_core/date.hpp"

// Document numbers from patterns such as "INV-{####}": literal text with tokens in braces.
namespace tv_core::numbering {

// Tokens: {N} the counter; {#...} the counter zero-padded to as many digits as hash signs (never
// cut; a minus sign counts toward the width); {YYYY}, {YY}, {MM}, {DD} parts of the date.
// Anything else, an unclosed brace included, is copied unchanged. Never fails.
std::string format_number(std::string_view pattern, std::int64_t counter, const Date& date);

// True when the pattern holds "{N}" or "{#" anywhere (a raw text test, not a parse).
bool has_counter(std::string_view pattern);

}  // namespace tv_core::numbering
