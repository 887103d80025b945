#pragma once

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "tv_core/error.hpp"

// The one writer of JSON text: compact, object members in the value's own
// order, text as UTF-8. Text that is not valid UTF-8 has two policies.
namespace tv_core::json {

// Refuses such text with the writer's message (kind invalid_text): for what is
// stored or handed on as data.
[[nodiscard]] std::expected<std::string, CoreError> to_text(const nlohmann::json& value);
[[nodiscard]] std::expected<std::string, CoreError> to_text(const nlohmann::ordered_json& value);

// Writes each invalid sequence as U+FFFD, so it never fails: for texts that
// carry outside bytes to a reader that must get them (replies, events, errors).
[[nodiscard]] std::string to_text_replacing(const nlohmann::json& value);
[[nodiscard]] std::string to_text_replacing(const nlohmann::ordered_json& value);

}  // namespace tv_core::json
