#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tv_db {

// Members of a row object read by type; anything else (missing, another
// type, an integer beyond the signed 64-bit range) is none.
[[nodiscard]] std::optional<std::int64_t> integer_member(const nlohmann::json& row,
                                                         const char* key);
[[nodiscard]] std::optional<std::string> text_member(const nlohmann::json& row, const char* key);

}  // namespace tv_db
