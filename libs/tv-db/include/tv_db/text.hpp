#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tv_core/utf8.hpp"

// Text as the stores clean and compare it; the commands that write their own
// rows use the same helpers so that both store one form.
namespace tv_db {

// The text without Unicode white space at either end.
[[nodiscard]] std::string_view trim(std::string_view text);

// The LIKE pattern of a list search: the trimmed text between two '%'. A '%'
// or '_' the user typed acts as a wildcard; it only widens the match.
[[nodiscard]] std::string like_pattern(const std::optional<std::string>& search);

// An optional text as stored: trimmed, and none when nothing is left.
[[nodiscard]] std::optional<std::string> clean_optional(const std::optional<std::string>& text);

// Lower case for comparing keys: ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic capitals are folded; everything else is kept byte for byte.
[[nodiscard]] std::string fold_case(std::string_view text);

// Upper case over the same scripts as fold_case, with the expansions of the
// full mapping there (ß becomes SS); everything else is kept byte for byte.
[[nodiscard]] std::string upper_case(std::string_view text);

// Outside text is read with these (tv_core/utf8.hpp).
using tv_core::is_valid_utf8;
using tv_core::utf8_lossy;

}  // namespace tv_db
