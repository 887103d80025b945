#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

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

// JSON text already written, such as a long list written row by row straight
// from its source: a command reply passes it on unchanged.
struct Written {
    std::string text;
};

// Pieces of a text written by hand, each exactly as to_text_replacing writes
// that value, so a hand-written text matches the whole value written at once.
void append_string(std::string& out, std::string_view text);
void append_integer(std::string& out, std::int64_t value);
void append_value(std::string& out, const nlohmann::json& value);

}  // namespace tv_core::json
