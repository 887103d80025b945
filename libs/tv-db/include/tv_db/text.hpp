#pragma once

#include <optional>
#include <string>
#include <string_view>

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

// The text with every invalid UTF-8 sequence replaced by U+FFFD, one per
// maximal invalid subpart, so a stray byte never stops a row from being read.
[[nodiscard]] std::string utf8_lossy(std::string_view bytes);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// values past U+10FFFF).
[[nodiscard]] bool is_valid_utf8(std::string_view bytes);

}  // namespace tv_db
