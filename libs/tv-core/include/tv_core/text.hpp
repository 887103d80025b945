#pragma once

#include <optional>
#include <string>
#include <string_view>

// Text as the program cleans and compares it: the stores, mail and documents
// use these so that every layer stores and shows one form.
namespace tv_core {

// The text without Unicode white space at either end.
[[nodiscard]] std::string_view trim(std::string_view text);

// An optional text as stored: trimmed, and none when nothing is left.
[[nodiscard]] std::optional<std::string> clean_optional(const std::optional<std::string>& text);

// Lower case for comparing keys: ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic capitals are folded; everything else is kept byte for byte.
[[nodiscard]] std::string fold_case(std::string_view text);

// Upper case over the same scripts as fold_case, with the expansions of the
// full mapping there (ß becomes SS); everything else is kept byte for byte.
[[nodiscard]] std::string upper_case(std::string_view text);

}  // namespace tv_core
