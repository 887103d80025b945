#pragma once

// Reading the members of stored rows for the data objects (on tv-core's
// member reader): anything missing or of another JSON type takes the reader's
// default, so damaged rows still give complete objects.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tv_pdf::data::members {

using nlohmann::json;

// The member, or null when it is missing or the value is no object.
const json& get(const json& object, std::string_view key);

// The member's text as stored when it is a JSON string.
std::optional<std::string> string(const json& object, std::string_view key);

// The member's text as stored, or `fallback` when it is not a JSON string.
std::string text_or(const json& object, std::string_view key, std::string_view fallback);

// A JSON integer that fits 64 signed bits; 0 for anything else (5.0 included).
std::int64_t integer(const json& object, std::string_view key);

// Stored flags are 0 or 1: only the integer 1 is set.
bool flag(const json& object, std::string_view key);

}  // namespace tv_pdf::data::members
