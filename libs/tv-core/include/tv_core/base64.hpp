#pragma once

#include <string>
#include <string_view>

namespace tv_core {

// Appends the bytes in standard Base64: the RFC 4648 alphabet, padded with
// '=', no line breaks.
void append_base64(std::string& out, std::string_view bytes);

[[nodiscard]] std::string base64(std::string_view bytes);

}  // namespace tv_core
