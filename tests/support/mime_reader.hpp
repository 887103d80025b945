/*
 * Splits a message into headers and a raw body, and decodes pieces on request. parse_entity cuts
 * at the first blank line and keeps both sides encoded; parts takes the boundary from Content-Type
 * and runs parse_entity on each slice, so a nested multipart needs a further call to parts.
 * content undoes a part's transfer encoding, while encoded words in a header value wait until the
 * caller passes it to decode_words. Results are plain bytes: charset names are skipped and nothing
 * is converted. No state is shared between calls.
 */
#pragma once

// Reads messages the way a mail program does, so tests can check what a reader
// would see: headers unfolded, encoded words and RFC 2231 names decoded, parts
// split at their boundary and their content decoded.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tv_test::mime {

// Gathers six bits per character and writes three bytes after every fourth. Characters outside the
// alphabet are skipped, which lets line breaks and "=" through; the count left at the end, not the
// padding, decides how many last bytes there are.
inline std::string base64_decode(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    };
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const int v = value(c);
        if (v < 0)
            continue;
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        if (++count == 4) {
            out += static_cast<char>((bits >> 16) & 0xFF);
            out += static_cast<char>((bits >> 8) & 0xFF);
            out += static_cast<char>(bits & 0xFF);
            bits = 0;
            count = 0;
        }
    }
    // Three characters hold 18 bits, the lowest two of them filler: "TWE=" gives 19, 22, 4, so
    // bits is 79236, and the shifts by 10 and 2 yield 77 and 97, "Ma". Two characters hold 12 bits
    // with four of filler.
    if (count == 3) {
        out += static_cast<char>((bits >> 10) & 0xFF);
        out += static_cast<char>((bits >> 2) & 0xFF);
    } else if (count == 2) {
        out += static_cast<char>((bits >> 4) & 0xFF);
    }
    return out;
}

// Gives -1 for a non-digit, so callers test both digits before combining them.
inline int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Quoted-printable to text; hard line breaks come back as "\n".
inline std::string quoted_printable_decode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A soft line break: "=" at the end of a line joins it to the next and leaves nothing in
        // the output.
        if (text[i] == '=' && text.substr(i + 1, 2) == "\r\n") {
            i += 2;
        } else if (text[i] == '=' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
                   hex_value(text[i + 2]) >= 0) {
            // "=C3" becomes 12 * 16 + 3 = 195. An "=" without two hex digits after it is copied as
            // it stands.
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else if (text.substr(i, 2) == "\r\n") {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

inline std::string percent_decode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
            hex_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Encoded words decoded; white space between two adjacent words dropped.
inline std::string decode_words(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    // True just after a decoded word, the one place where white space may be dropped.
    bool after_word = false;
    while (i < text.size()) {
        if (text.substr(i, 2) == "=?") {
            const auto q1 = text.find('?', i + 2);
            const auto q2 = text.find('?', q1 + 1);
            // Searching from past q2 keeps the "?=" in "?Q?=C3" from passing for the end. In
            // "=?utf-8?B?TWE=?=" q1 is 7, q2 is 9 and end is 14. A failed find makes the next one
            // start again at 0, so all three results are tested before use.
            const auto end = text.find("?=", q2 + 1);
            if (q1 != std::string_view::npos && q2 != std::string_view::npos &&
                end != std::string_view::npos) {
                std::string_view encoding = text.substr(q1 + 1, q2 - q1 - 1);
                std::string_view payload = text.substr(q2 + 1, end - q2 - 1);
                if (encoding == "b" || encoding == "B")
                    out += base64_decode(payload);
                else
                    out += quoted_printable_decode(payload);
                i = end + 2;
                after_word = true;
                continue;
            }
        }
        if (after_word && (text[i] == ' ' || text[i] == '\t')) {
            std::size_t j = i;
            while (j < text.size() && (text[j] == ' ' || text[j] == '\t'))
                ++j;
            // The run of blanks goes only if another word seems to start behind it; otherwise it
            // is copied as ordinary text.
            if (text.substr(j, 2) == "=?") {
                i = j;
                continue;
            }
        }
        after_word = false;
        out += text[i++];
    }
    return out;
}

struct Header {
    std::string name;
    std::string value;  // unfolded, as written (still encoded)
};

struct Entity {
    std::vector<Header> headers;
    std::string body;  // the raw body, CRLF kept

    // Names match by exact case and the first match wins. The pointer refers into headers, so it
    // lasts no longer than they stay unchanged.
    const Header* find(std::string_view name) const {
        for (const Header& h : headers)
            if (h.name == name)
                return &h;
        return nullptr;
    }
    std::string value(std::string_view name) const {
        const Header* h = find(name);
        return h ? h->value : std::string();
    }
    // A parameter of a header value: name="x", name=x, or its RFC 2231 forms.
    std::optional<std::string> parameter(std::string_view header, std::string_view name) const {
        const std::string v = value(header);
        std::string joined;
        bool found = false;
        std::size_t pos = 0;
        while ((pos = v.find(';', pos)) != std::string::npos) {
            ++pos;
            while (pos < v.size() && v[pos] == ' ')
                ++pos;
            const auto eq = v.find('=', pos);
            if (eq == std::string::npos)
                break;
            std::string key = v.substr(pos, eq - pos);
            std::size_t end = eq + 1;
            std::string raw;
            if (end < v.size() && v[end] == '"') {
                // Inside quotes a ";" is part of the value, and a backslash makes the next
                // character literal.
                for (++end; end < v.size() && v[end] != '"'; ++end) {
                    if (v[end] == '\\')
                        ++end;
                    raw += v[end];
                }
                ++end;
            } else {
                while (end < v.size() && v[end] != ';')
                    raw += v[end++];
            }
            pos = end;
            if (key == name) {
                return raw;
            }
            if (key == std::string(name) + "*") {
                return percent_decode(raw.substr(raw.find("''") + 2));
            }
            // Numbered pieces such as name*0* and name*1* are joined in the order they appear;
            // their numbers are not compared.
            if (key.starts_with(std::string(name) + "*") && key.ends_with("*")) {
                found = true;
                joined += raw;
            }
        }
        if (!found)
            return std::nullopt;
        // The charset prefix stands before the first piece alone, so it is cut after joining:
        // "utf-8''a%20" and "b" give "a b".
        const auto quote = joined.find("''");
        return percent_decode(quote == std::string::npos ? joined : joined.substr(quote + 2));
    }
};

inline Entity parse_entity(std::string_view text) {
    Entity entity;
    const auto split = text.find("\r\n\r\n");
    if (split == std::string_view::npos)
        throw std::runtime_error("no end of the header block");
    // Keeps the CRLF of the last header line, so the search for a line end in the loop below
    // always succeeds.
    std::string_view block = text.substr(0, split + 2);
    entity.body = std::string(text.substr(split + 4));
    std::size_t start = 0;
    while (start < block.size()) {
        std::size_t end = block.find("\r\n", start);
        std::string line(block.substr(start, end - start));
        start = end + 2;
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            entity.headers.back().value += line;  // unfolding removes only the CRLF
            continue;
        }
        const auto colon = line.find(':');
        // The value starts two characters after the colon's position, past the colon and the space
        // behind it.
        entity.headers.push_back({line.substr(0, colon), line.substr(colon + 2)});
    }
    return entity;
}

// The parts of a multipart entity.
inline std::vector<Entity> parts(const Entity& multipart) {
    const auto boundary = multipart.parameter("Content-Type", "boundary");
    if (!boundary)
        throw std::runtime_error("no boundary");
    const std::string delimiter = "--" + *boundary;
    std::vector<Entity> out;
    std::string_view body = multipart.body;
    auto at = body.find(delimiter);
    while (at != std::string_view::npos) {
        const std::size_t start = at + delimiter.size();
        // Two dashes after the delimiter mark the closing one; whatever follows is ignored.
        if (body.substr(start, 2) == "--")
            break;
        // The CRLF before a delimiter belongs to it, not to the part's body. Stepping over it with
        // next + 2 puts at back on the dashes. With no further delimiter, the last part runs to
        // the end of the body.
        const auto next = body.find("\r\n" + delimiter, start);
        out.push_back(parse_entity(body.substr(start + 2, next - start - 2)));
        at = next == std::string_view::npos ? next : next + 2;
    }
    return out;
}

// A part's content as a reader gets it.
inline std::string content(const Entity& part) {
    const std::string encoding = part.value("Content-Transfer-Encoding");
    // Encoding names are compared in lower case as written. Any other value, or no such header,
    // returns the raw body with its CRLFs.
    if (encoding == "base64")
        return base64_decode(part.body);
    if (encoding == "quoted-printable")
        return quoted_printable_decode(part.body);
    return part.body;
}

}  // namespace tv_test::mime
