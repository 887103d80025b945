#pragma once

#include <optional>
#include <string>

#include "tv_db/text.hpp"

namespace commands::core {

// The LIKE pattern of a list search: the trimmed text between two '%'. A '%'
// or '_' the user typed acts as a wildcard; it only widens the match.
[[nodiscard]] inline std::string search_pattern(const std::optional<std::string>& search) {
    return "%" + std::string(tv_db::trim(search.value_or(""))) + "%";
}

}  // namespace commands::core
