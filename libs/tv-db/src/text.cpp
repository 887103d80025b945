/*
 * Turns search text into a LIKE pattern that matches anywhere, where a missing or blank search
 * becomes "%%" and matches any text, and checks that a currency is three ASCII letters.
 */
#include "tv_db/text.hpp"

#include <algorithm>

namespace tv_db {

std::string like_pattern(const std::optional<std::string>& search) {
    return "%" + std::string(trim(search.value_or(""))) + "%";
}

std::expected<void, DbError> check_currency(std::string_view text) {
    const std::string_view code = trim(text);
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (code.size() != 3 || !std::ranges::all_of(code, letter))
        return std::unexpected(DbError::message("Invalid currency"));
    return {};
}

}  // namespace tv_db
