#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tv_core/error.hpp"

// The one reader of JSON text: requests, stored settings and JSON columns all
// come through here.
namespace tv_core::json {

// Arrays and objects open at once. Every walk over a value (copy, compare,
// write) recurses once per level, so a deeper text would exhaust the stack.
inline constexpr std::size_t MAX_DEPTH = 512;

inline constexpr std::string_view TOO_DEEP = "JSON is nested too deeply";

// The value of a JSON text. Refused (kind invalid_input) with "JSON is nested
// too deeply" for more than MAX_DEPTH levels, or with "Not valid JSON".
[[nodiscard]] std::expected<nlohmann::json, CoreError> parse(std::string_view text);

// Parses stored JSON text whose objects must name each member once: none when
// the text is not JSON, nests too deeply or an object holds a key twice (a plain
// parse would keep the last of the two and hide the fault).
[[nodiscard]] std::optional<nlohmann::json> parse_unique_members(std::string_view text);

}  // namespace tv_core::json
