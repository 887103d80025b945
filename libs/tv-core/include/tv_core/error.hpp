#pragma once

#include <string>
#include <utility>

namespace tv_core {

// What went wrong, for callers that map a failure to their own text.
enum class CoreErrorKind {
    overflow,          // a figure does not fit its type
    division_by_zero,  // a decimal division by zero
    invalid_decimal,   // decimal text that does not parse
    invalid_date,      // date text that does not parse, or a date out of range
    invalid_input,     // a JSON value that a reader refused
    invalid_text,      // text that cannot be written as JSON (not UTF-8)
};

// The one error type of tv-core: a kind and the text a user or a log can read.
struct CoreError {
    CoreErrorKind kind;
    std::string message;

    CoreError(CoreErrorKind k, std::string text) : kind(k), message(std::move(text)) {}
    const std::string& what() const { return message; }
    bool operator==(const CoreError&) const = default;
};

// An amount beyond what its type holds: kind overflow, "Amount is too large".
[[nodiscard]] CoreError amount_too_large();

}  // namespace tv_core
