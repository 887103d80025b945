#pragma once

#include <string>
#include <string_view>

// UTF-8 checks shared by the store, which reads outside bytes, and the JSON
// writer, which must never write them unchecked.
namespace tv_core {

// The text with every invalid UTF-8 sequence replaced by U+FFFD, one per
// maximal invalid subpart, so a stray byte never stops a row from being read.
[[nodiscard]] std::string utf8_lossy(std::string_view bytes);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// values past U+10FFFF).
[[nodiscard]] bool is_valid_utf8(std::string_view bytes);

// The length of the well-formed sequence that begins at `at`, or 0 when the byte there
// begins none.
[[nodiscard]] std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at);

// Appends one code point as UTF-8.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace tv_core
