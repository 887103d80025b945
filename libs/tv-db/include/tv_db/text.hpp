#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "tv_core/text.hpp"
#include "tv_core/utf8.hpp"
#include "tv_db/error.hpp"

// Text as the stores clean, compare and search it.
namespace tv_db {

// The LIKE pattern of a list search: the trimmed text between two '%'. A '%'
// or '_' the user typed acts as a wildcard; it only widens the match.
[[nodiscard]] std::string like_pattern(const std::optional<std::string>& search);

// "Invalid currency" unless the text, blanks around it dropped, is a code of
// three ASCII letters: every total, the dashboard and the reports group by it.
[[nodiscard]] std::expected<void, DbError> check_currency(std::string_view text);

// The stores read and clean text with the program's own rules (tv_core/text.hpp).
using tv_core::clean_optional;
using tv_core::fold_case;
using tv_core::is_valid_utf8;
using tv_core::trim;
using tv_core::upper_case;
using tv_core::utf8_lossy;

}  // namespace tv_db
