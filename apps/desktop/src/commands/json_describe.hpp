/*
 * Builds the error text for a JSON value that does not fit what a reader expected. describe turns
 * the value into a short phrase, and invalid_type and invalid_value put it before the expectation,
 * differing only in their opening words.
 */
#pragma once

#include <string>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

// Stand-in until tv-core's JSON reader messages land.
namespace commands::json_describe {

// Scalars show their value and containers only their kind, so a long array cannot swell a message.
// The number 5 reads as integer `5`, while the text "5" reads as string "5", with the quotes from
// dump().
inline std::string describe(const nlohmann::json& v) {
    switch (v.type()) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::boolean:
            return fmt::format("boolean `{}`", v.get<bool>());
        case nlohmann::json::value_t::number_integer:
            return fmt::format("integer `{}`", v.get<std::int64_t>());
        case nlohmann::json::value_t::number_unsigned:
            return fmt::format("integer `{}`", v.get<std::uint64_t>());
        case nlohmann::json::value_t::number_float:
            return fmt::format("floating point `{}`", v.dump());
        case nlohmann::json::value_t::string:
            return fmt::format("string {}", v.dump());
        case nlohmann::json::value_t::array:
            return "sequence";
        default:
            return "map";
    }
}

inline std::string invalid_type(const nlohmann::json& v, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", describe(v), expected);
}

inline std::string invalid_value(const nlohmann::json& v, std::string_view expected) {
    return fmt::format("invalid value: {}, expected {}", describe(v), expected);
}

}  // namespace commands::json_describe
