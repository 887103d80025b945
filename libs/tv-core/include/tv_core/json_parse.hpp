#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tv_core::json {

// Parses stored JSON text whose objects must name each member once: none when
// the text is not JSON or an object holds a key twice (a plain parse would keep
// the last of the two and hide the fault).
[[nodiscard]] std::optional<nlohmann::json> parse_unique_members(std::string_view text);

}  // namespace tv_core::json
