#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// Members of a JSON object (a row object, a stored document) read by type.
namespace tv_core::json {

// The member when it has the type; anything else (not an object, no such
// member, another type, an integer beyond the signed 64-bit range) is none.
[[nodiscard]] std::optional<std::int64_t> integer_member(const nlohmann::json& object,
                                                         std::string_view key);
[[nodiscard]] std::optional<std::string> text_member(const nlohmann::json& object,
                                                     std::string_view key);

// The member as it stands; null when the object has none.
[[nodiscard]] nlohmann::json member_or_null(const nlohmann::json& object, std::string_view key);

}  // namespace tv_core::json
