/*
 * Writes JSON values as compact text, with two policies for strings that are not valid UTF-8:
 * to_text returns an error, while to_text_replacing and the append functions substitute the bad
 * bytes. The append functions add to a string the caller owns, so a larger document can be built
 * piece by piece; commas and brackets between the pieces are left to the caller.
 */
#include "tv_core/json_text.hpp"

#include <charconv>

#include "tv_core/utf8.hpp"

namespace tv_core::json {

namespace {

template <class Json>
std::expected<std::string, CoreError> strict_text(const Json& value) {
    // dump throws when a string holds invalid UTF-8; the exception stops here and becomes an
    // invalid_text error.
    try {
        return value.dump();
    } catch (const nlohmann::json::exception& e) {
        return std::unexpected(CoreError{CoreErrorKind::invalid_text, e.what()});
    }
}

template <class Json>
std::string lossy_text(const Json& value) {
    // An indent of -1 gives one line, false leaves non-ASCII characters unescaped, and replace
    // writes U+FFFD for invalid bytes instead of throwing.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::expected<std::string, CoreError> to_text(const nlohmann::json& value) {
    return strict_text(value);
}

std::expected<std::string, CoreError> to_text(const nlohmann::ordered_json& value) {
    return strict_text(value);
}

std::string to_text_replacing(const nlohmann::json& value) {
    return lossy_text(value);
}

std::string to_text_replacing(const nlohmann::ordered_json& value) {
    return lossy_text(value);
}

void append_string(std::string& out, std::string_view text) {
    // Text that needs a replacement is rare: the whole value writer handles it.
    if (!is_valid_utf8(text)) {
        out += to_text_replacing(nlohmann::json(std::string(text)));
        return;
    }
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    std::size_t plain = 0;  // start of the bytes not yet copied
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Bytes of multi-byte characters are 0x80 or above, so they count as plain and are copied
        // in runs.
        if (byte >= 0x20 && byte != '"' && byte != '\\')
            continue;
        out.append(text, plain, i - plain);
        plain = i + 1;
        switch (byte) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out += HEX[byte >> 4];
                out += HEX[byte & 0xF];
        }
    }
    // Copies the run after the last escape; when the text ends in an escaped byte, plain equals
    // the size and nothing is added.
    out.append(text, plain);
    out += '"';
}

void append_integer(std::string& out, std::int64_t value) {
    // The longest value, the most negative one, takes 20 characters, so to_chars cannot fail here.
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    out.append(digits, end);
}

void append_value(std::string& out, const nlohmann::json& value) {
    out += to_text_replacing(value);
}

}  // namespace tv_core::json
