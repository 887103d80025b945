#include "tv_app/commands/core/files.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "tv_app/services/files.hpp"
#include "tv_core/base64.hpp"
#include "tv_core/try.hpp"
#include "tv_core/utf8.hpp"

namespace commands::core {

using services::data_file_path;
using services::file_extension;
using services::read_file_up_to;
using services::read_whole_file;
using services::write_whole_file;

namespace {

constexpr std::uintmax_t MAX_TEXT_FILE = 20 * 1024 * 1024;
constexpr std::string_view NOT_TEXT =
    "This file is not plain text. Save it as CSV from your spreadsheet and choose it again.";

std::string_view mime_type(std::string_view ext) {
    struct Row {
        std::string_view ext;
        std::string_view mime;
    };
    static constexpr Row TYPES[] = {
        {"png", "image/png"},       {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"},
        {"svg", "image/svg+xml"},   {"gif", "image/gif"},  {"webp", "image/webp"},
        {"pdf", "application/pdf"},
    };
    for (const Row& row : TYPES)
        if (row.ext == ext)
            return row.mime;
    return "application/octet-stream";
}

constexpr char32_t REPLACEMENT = 0xFFFD;

// Windows-1252 at 0x80-0x9F, where ISO-8859-1 has invisible control characters. The
// five bytes the code page leaves undefined read as U+FFFD: a file that holds one is in
// another code page, and a visible mark beats a control character stored in a name.
constexpr char32_t WINDOWS_1252_C1[32] = {
    0x20AC,      REPLACEMENT, 0x201A, 0x0192, 0x201E, 0x2026,      0x2020, 0x2021,
    0x02C6,      0x2030,      0x0160, 0x2039, 0x0152, REPLACEMENT, 0x017D, REPLACEMENT,
    REPLACEMENT, 0x2018,      0x2019, 0x201C, 0x201D, 0x2022,      0x2013, 0x2014,
    0x02DC,      0x2122,      0x0161, 0x203A, 0x0153, REPLACEMENT, 0x017E, 0x0178,
};

char32_t windows_1252(unsigned char b) {
    return b >= 0x80 && b < 0xA0 ? WINDOWS_1252_C1[b - 0x80] : char32_t{b};
}

// UTF-8 where the bytes are, and Windows-1252 for each byte that begins no UTF-8 sequence:
// a file saved as UTF-8 with one name pasted from elsewhere ("O\x92Brien") keeps every
// other letter. A file in a single-byte code page can hold a pair of bytes that happens to
// be UTF-8 (a capital "Ë" before an ellipsis): where the bytes that are no UTF-8 outnumber
// the letters that are, the whole file is read as Windows-1252.
std::string utf8_or_windows_1252(std::string_view bytes) {
    std::size_t letters = 0;
    std::size_t strays = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = tv_core::utf8_sequence_length(bytes, i);
        letters += n > 1 ? 1 : 0;
        strays += n == 0 ? 1 : 0;
        i += std::max<std::size_t>(n, 1);
    }
    const bool mixed = letters >= strays;
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = mixed ? tv_core::utf8_sequence_length(bytes, i) : 0;
        if (n > 0) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            tv_core::append_utf8(out, windows_1252(static_cast<unsigned char>(bytes[i])));
            ++i;
        }
    }
    return out;
}

// UTF-16 (after its byte-order mark when it has one). A lone surrogate or a last odd byte reads as
// U+FFFD.
std::string utf16_to_utf8(std::string_view bytes, bool big_endian) {
    const auto unit = [&](std::size_t i) {
        const auto hi = static_cast<unsigned char>(bytes[big_endian ? i : i + 1]);
        const auto lo = static_cast<unsigned char>(bytes[big_endian ? i + 1 : i]);
        return static_cast<char32_t>(hi << 8 | lo);
    };
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const char32_t u = unit(i);
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                tv_core::append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        tv_core::append_utf8(out, u >= 0xD800 && u < 0xE000 ? REPLACEMENT : u);
    }
    if (i < bytes.size())
        tv_core::append_utf8(out, REPLACEMENT);
    return out;
}

enum class Unmarked { not_utf16, little_endian, big_endian, unreadable };

// UTF-16 saved without its byte-order mark: a NUL in nearly every other byte, where text in
// any other encoding has none. The half that holds them gives the byte order. Many NULs in
// both halves at once (as UTF-32 has them) are no text that can be read; a few stray ones
// leave a text file a text file.
Unmarked unmarked_utf16(std::string_view bytes) {
    if (bytes.size() < 2)
        return Unmarked::not_utf16;
    std::size_t nul[2] = {0, 0};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        nul[i % 2] += bytes[i] == '\0' ? 1 : 0;
    // The share of NULs among the bytes at even and at odd places.
    const double even = static_cast<double>(nul[0]) / static_cast<double>((bytes.size() + 1) / 2);
    const double odd = static_cast<double>(nul[1]) / static_cast<double>(bytes.size() / 2);
    if (std::max(even, odd) < 0.25)
        return Unmarked::not_utf16;
    if (odd >= 4 * even)
        return Unmarked::little_endian;
    if (even >= 4 * odd)
        return Unmarked::big_endian;
    return Unmarked::unreadable;
}

}  // namespace

std::expected<std::optional<std::string>, AppError> read_file_data_url(state::AppState& state,
                                                                       std::string rel_path) {
    const auto path = data_file_path(state.data_dir, rel_path);
    if (!path)
        return std::nullopt;
    const std::string bytes = TV_TRY(read_whole_file(*path));
    const std::string ext = file_extension(*path).value_or("");
    return "data:" + std::string(mime_type(ext)) + ";base64," + tv_core::base64(bytes);
}

std::expected<void, AppError> write_text_file(std::string path, std::string contents) {
    TV_TRY(write_whole_file(path, contents));
    return {};
}

std::expected<std::string, AppError> read_text_file(std::string path) {
    std::optional<std::string> read = TV_TRY(read_file_up_to(path, MAX_TEXT_FILE));
    if (!read)
        return std::unexpected(AppError::message("File is too large (max 20 MB)"));
    std::string bytes = std::move(*read);
    // A spreadsheet's "Unicode text" is UTF-16 and says so with its byte-order mark;
    // neither mark is valid UTF-8, so no file that read as UTF-8 reads otherwise now.
    const std::string_view view = bytes;
    if (view.starts_with("\xFF\xFE"))
        return utf16_to_utf8(view.substr(2), false);
    if (view.starts_with("\xFE\xFF"))
        return utf16_to_utf8(view.substr(2), true);
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.erase(0, 3);
    switch (unmarked_utf16(bytes)) {
        case Unmarked::little_endian:
            return utf16_to_utf8(bytes, false);
        case Unmarked::big_endian:
            return utf16_to_utf8(bytes, true);
        case Unmarked::unreadable:
            return std::unexpected(AppError::message(std::string(NOT_TEXT)));
        case Unmarked::not_utf16:
            break;
    }
    if (tv_core::is_valid_utf8(bytes))
        return bytes;
    return utf8_or_windows_1252(bytes);
}

}  // namespace commands::core
