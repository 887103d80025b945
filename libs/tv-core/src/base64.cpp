/*
 * Encodes bytes as padded Base64, each group of three bytes becoming four characters.
 * append_base64 adds to the text its caller already holds, and base64 runs it on an empty string.
 */
#include "tv_core/base64.hpp"

#include <cstdint>

namespace tv_core {

void append_base64(std::string& out, std::string_view bytes) {
    static constexpr char ALPHABET[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto byte = [&](std::size_t i) -> std::uint32_t {
        // Positions past the end read as zero, which fills out a last group of one or two bytes.
        return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
    };
    // Written in place: a megabyte of attachment is 1.4 million characters.
    const std::size_t start = out.size();
    // Groups are rounded up: 5 bytes give (5 + 2) / 3 * 4 = 8 characters.
    out.resize(start + (bytes.size() + 2) / 3 * 4);
    char* at = out.data() + start;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        const std::size_t left = bytes.size() - i;
        *at++ = ALPHABET[v >> 18 & 63];
        *at++ = ALPHABET[v >> 12 & 63];
        *at++ = left > 1 ? ALPHABET[v >> 6 & 63] : '=';
        *at++ = left > 2 ? ALPHABET[v & 63] : '=';
    }
}

std::string base64(std::string_view bytes) {
    std::string out;
    append_base64(out, bytes);
    return out;
}

}  // namespace tv_core
