#include "tv_core/text.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "tv_core/utf8.hpp"
#include "upper_case_table.hpp"

namespace tv_core {

namespace {

// Decodes the code point at `i` of valid UTF-8 (as SQLite and the JSON reader
// hand it over); an invalid byte counts as itself, one byte long.
char32_t decode(std::string_view s, std::size_t i, std::size_t& len) {
    const auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t b0 = b(i);
    const auto cont = [&](std::size_t k) { return i + k < s.size() && (b(i + k) & 0xC0) == 0x80; };
    if (b0 >= 0xC0 && b0 < 0xE0 && cont(1)) {
        len = 2;
        return (char32_t(b0 & 0x1F) << 6) | (b(i + 1) & 0x3F);
    }
    if (b0 >= 0xE0 && b0 < 0xF0 && cont(1) && cont(2)) {
        len = 3;
        return (char32_t(b0 & 0x0F) << 12) | (char32_t(b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
    }
    if (b0 >= 0xF0 && b0 < 0xF8 && cont(1) && cont(2) && cont(3)) {
        len = 4;
        return (char32_t(b0 & 0x07) << 18) | (char32_t(b(i + 1) & 0x3F) << 12) |
               (char32_t(b(i + 2) & 0x3F) << 6) | (b(i + 3) & 0x3F);
    }
    len = 1;
    return b0;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

char32_t to_lower(char32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return c + 0x20;
    if (c == 0x130)
        return 'i';
    if (c == 0x178)
        return 0xFF;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return c | 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1) ? c + 1 : c;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        return c + 0x20;
    if (c == 0x386)
        return 0x3AC;
    if (c >= 0x388 && c <= 0x38A)
        return c + 0x25;
    if (c == 0x38C)
        return 0x3CC;
    if (c == 0x38E || c == 0x38F)
        return c + 0x3F;
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    return c;
}

// The upper case of one code point: usually one, but the full mapping expands
// a few letters (ß is SS).
struct Upper {
    char32_t c[3];
    int n = 1;
};

Upper to_upper(char32_t c) {
    if (c < 0x80)
        return {{c >= 'a' && c <= 'z' ? c - 0x20 : c}};
    const auto single =
        std::ranges::lower_bound(upper_table::SINGLE, c, {}, &upper_table::Single::from);
    if (single != std::end(upper_table::SINGLE) && single->from == c)
        return {{single->to}};
    const auto expanded =
        std::ranges::lower_bound(upper_table::EXPANDED, c, {}, &upper_table::Expanded::from);
    if (expanded != std::end(upper_table::EXPANDED) && expanded->from == c)
        return {{expanded->to[0], expanded->to[1], expanded->to[2]}, expanded->size};
    return {{c}};
}

}  // namespace

std::string_view trim(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t len = 0;
        if (!is_white_space(decode(text, start, len)))
            break;
        start += len;
    }
    std::size_t end = text.size();
    while (end > start) {
        // Step back to the first byte of the last code point.
        std::size_t first = end - 1;
        while (first > start && (static_cast<std::uint8_t>(text[first]) & 0xC0) == 0x80)
            --first;
        std::size_t len = 0;
        const char32_t c = decode(text, first, len);
        if (first + len != end || !is_white_space(c))
            break;
        end = first;
    }
    return text.substr(start, end - start);
}

std::optional<std::string> clean_optional(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    const std::string_view trimmed = trim(*text);
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

std::string fold_case(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = 0;
        const char32_t c = decode(text, i, len);
        // A stray byte (len 1 above ASCII) is kept as it is, never re-encoded.
        const char32_t lower = (len == 1 && c >= 0x80) ? c : to_lower(c);
        if (lower == c) {
            out.append(text.substr(i, len));
        } else {
            append_utf8(out, lower);
        }
        i += len;
    }
    return out;
}

std::string upper_case(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = 0;
        const char32_t c = decode(text, i, len);
        // A stray byte (len 1 above ASCII) is kept as it is, never re-encoded.
        const Upper upper = (len == 1 && c >= 0x80) ? Upper{{c}} : to_upper(c);
        if (upper.n == 1 && upper.c[0] == c) {
            out.append(text.substr(i, len));
        } else {
            for (int k = 0; k < upper.n; ++k)
                append_utf8(out, upper.c[k]);
        }
        i += len;
    }
    return out;
}

std::string single_line(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Set by a removed line break or tab: what stood on two lines is two words. Other
    // controls stand inside a word ("O\u0092Brien") and go without a trace.
    bool parted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (c < 0x20 || c == 0x7F) {
            parted = parted || (c >= 0x09 && c <= 0x0D);
            continue;
        }
        if (c == 0xC2 && next >= 0x80 && next < 0xA0) {
            parted = parted || next == 0x85;
            ++i;
            continue;
        }
        if (c == 0xE2 && next == 0x80 && i + 2 < text.size() &&
            (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
            parted = true;
            i += 2;
            continue;
        }
        if (parted && !out.empty() && out.back() != ' ' && c != ' ')
            out += ' ';
        parted = false;
        out += text[i];
    }
    return out;
}

}  // namespace tv_core
