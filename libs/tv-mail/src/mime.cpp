/*
 * Encodes the pieces of a MIME message: header values, file names, bodies and attachments. A
 * header value is first brought into printable ASCII by unstructured, phrase or
 * attachment_disposition, and header then folds it at its spaces, so the encoders put spaces where
 * a line may break. Bodies take another path, through quoted-printable or base64, which break
 * their own lines. The functions keep no state between calls except the random engine behind
 * boundary.
 */
#include "mime.hpp"

#include <ctime>
#include <random>

#include <fmt/format.h>

#include "tv_core/base64.hpp"

namespace tv_mail::mime {

namespace {

// Counts the characters of a header line without its CRLF.
constexpr std::size_t LINE_LIMIT = 78;
// The longest run without a space a plain header keeps; past it, encoded words
// (which can be split anywhere) keep the line within SMTP's 998.
constexpr std::size_t LONGEST_WORD = 900;
constexpr std::string_view HEX = "0123456789ABCDEF";
// The length of the UTF-8 sequence that starts with this byte (1 for a stray byte).
std::size_t sequence_length(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    if (lead >= 0xE0)
        return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// Cuts text into pieces of at most `limit` bytes that never split a character.
template <typename Fn>
void for_each_piece(std::string_view text, std::size_t limit, Fn&& fn) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size()) {
            const std::size_t next =
                std::min(text.size(), end + sequence_length(static_cast<unsigned char>(text[end])));
            // The first character of a piece is taken even when it is longer than the limit, so
            // the loop always moves on. With a limit of 39, 38 ASCII letters and an é would make
            // 40 bytes, so the piece ends before the é.
            if (next - start > limit && end > start)
                break;
            end = next;
        }
        fn(text.substr(start, end - start));
        start = end;
    }
}

std::string encoded_words(std::string_view text) {
    // 39 bytes make 52 base64 characters: a 64-character word, so even the first
    // line ("Subject: " and a word) stays within 78.
    std::string out;
    for_each_piece(text, 39, [&](std::string_view piece) {
        // The space gives header() a place to fold. Mail readers drop white space between two
        // encoded words, so it does not show up in the text.
        if (!out.empty())
            out += ' ';
        out += "=?utf-8?b?";
        tv_core::append_base64(out, piece);
        out += "?=";
    });
    return out;
}

bool is_atom_text(std::string_view name) {
    static constexpr std::string_view SPECIALS = "!#$%&'*+-/=?^_`{|}~";
    // Outer and doubled spaces could be lost between bare words, so such a name has to be quoted.
    if (name.empty() || name.front() == ' ' || name.back() == ' ' ||
        name.find("  ") != std::string_view::npos)
        return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        const bool alnum =
            (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        // A dot or a comma is not in the set: "Smith & Co" stays bare, "Dr. Smith" gets quotes.
        if (!alnum && c != ' ' && SPECIALS.find(c) == std::string_view::npos)
            return false;
    }
    return true;
}

bool is_token_char(char c) {
    static constexpr std::string_view TSPECIALS = "()<>@,;:\\\"/[]?=";
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7F && TSPECIALS.find(c) == std::string_view::npos;
}

// Reads a token at `i`; false when there is none.
bool skip_token(std::string_view text, std::size_t& i) {
    const std::size_t start = i;
    // Leaves i on the first character that is no token character, where the caller looks for its
    // separator.
    while (i < text.size() && is_token_char(text[i]))
        ++i;
    return i > start;
}

void skip_spaces(std::string_view text, std::size_t& i) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
}

bool skip_quoted(std::string_view text, std::size_t& i) {
    if (i >= text.size() || text[i] != '"')
        return false;
    for (++i; i < text.size(); ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (u < 0x20 || u > 0x7E)
            return false;
        // The character after a backslash is stepped over, so an escaped quote does not close the
        // string.
        if (text[i] == '\\') {
            if (++i == text.size())
                return false;
        } else if (text[i] == '"') {
            // On success i stands just past the closing quote. After a failure its position means
            // nothing, and the caller gives up.
            ++i;
            return true;
        }
    }
    return false;
}

// Printable ASCII in double quotes, an inner quote or backslash escaped.
std::string quoted_string(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

bool is_attr_char(unsigned char c) {
    // The characters %, * and ' are left out because they have a meaning of their own in an
    // extended parameter value.
    static constexpr std::string_view ALLOWED = "!#$&+-.^_`|~";
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           ALLOWED.find(static_cast<char>(c)) != std::string_view::npos;
}

std::string percent_encoded(std::string_view text) {
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (is_attr_char(u)) {
            out += c;
        } else {
            out += '%';
            // The high half of the byte comes first: é, the bytes C3 A9, becomes %C3%A9.
            out += HEX[u >> 4];
            out += HEX[u & 15];
        }
    }
    return out;
}

}  // namespace

bool is_plain_text(std::string_view text) {
    std::size_t word = 0;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // A tab is refused too, as it lies below 0x20.
        if (u < 0x20 || u > 0x7E)
            return false;
        word = c == ' ' ? 0 : word + 1;
        if (word > LONGEST_WORD)
            return false;
    }
    // A reader could take a literal "=?" for the start of an encoded word, so such text has to be
    // encoded itself.
    return text.find("=?") == std::string_view::npos;
}

std::string header(std::string_view name, std::string_view value) {
    // Break opportunities: before each space that follows a non-space, never in
    // the first gap after the colon and never before spaces that end the line.
    std::string out;
    std::string line = std::string(name) + ": ";
    const std::size_t prefix = line.size();
    std::size_t i = 0;
    auto next_segment = [&] {
        // A segment is a run of spaces with the word after it, so joining all segments gives back
        // the value unchanged.
        std::size_t end = i;
        while (end < value.size() && value[end] == ' ')
            ++end;
        while (end < value.size() && value[end] != ' ')
            ++end;
        return end;
    };
    while (i < value.size()) {
        const std::size_t end = next_segment();
        std::string_view segment = value.substr(i, end - i);
        const bool only_spaces = segment.find_first_not_of(' ') == std::string_view::npos;
        // The size test keeps the first word on the line of the header's name. A break needs a
        // leading space, because that space marks the next line as a continuation. "Subject: "
        // with one encoded word has 73 characters; the next segment of 65 would make 138, so it
        // starts a new line.
        if (line.size() > prefix && line.size() + segment.size() > LINE_LIMIT && !only_spaces &&
            segment.front() == ' ') {
            out += line;
            out += "\r\n";
            line.clear();
        }
        line += segment;
        i = end;
    }
    out += line;
    out += "\r\n";
    return out;
}

std::string unstructured(std::string_view text) {
    return is_plain_text(text) ? std::string(text) : encoded_words(text);
}

std::string phrase(std::string_view name) {
    // Tries the most readable form first: bare words, then a quoted string, then encoded words.
    if (is_plain_text(name)) {
        if (is_atom_text(name))
            return std::string(name);
        // Escaping lengthens the words (a name of quotes doubles): the quoted
        // form must still fit a line.
        std::string quoted = quoted_string(name);
        if (is_plain_text(quoted))
            return quoted;
    }
    return encoded_words(name);
}

std::string attachment_disposition(std::string_view file_name) {
    constexpr std::string_view PREFIX = "Content-Disposition: attachment; ";
    if (is_plain_text(file_name)) {
        const std::string quoted = "filename=" + quoted_string(file_name);
        // The prefix has 33 characters, so a plain name of up to 34 without escapes fits. As the
        // whole line stays within the limit, header() has no cause to fold at a space inside the
        // quotes.
        if (PREFIX.size() + quoted.size() <= LINE_LIMIT)
            return "attachment; " + quoted;
    }
    const std::string encoded = "utf-8''" + percent_encoded(file_name);
    // The 10 stands for "filename*=". With the 33 of the prefix this leaves 35 characters, 7 of
    // them for the charset mark.
    if (PREFIX.size() + 10 + encoded.size() <= LINE_LIMIT)
        return "attachment; filename*=" + encoded;
    // Numbered sections, each on its own folded line; no %XX is cut apart.
    std::string out = "attachment;";
    std::size_t start = 0;
    for (int section = 0; start < encoded.size(); ++section) {
        // With " filename*0*=" and the semicolon, 60 characters make a line of 74, which leaves
        // room for longer section numbers.
        std::size_t end = std::min(encoded.size(), start + 60);
        if (end < encoded.size()) {
            // A literal % in the name is already written as %25, so each % here starts a triple.
            // If the cut falls after "%" or "%C", the piece ends before the %, and the next
            // section starts with the whole triple.
            if (encoded[end - 1] == '%')
                end -= 1;
            else if (end >= 2 && encoded[end - 2] == '%')
                end -= 2;
        }
        out += fmt::format(" filename*{}*={}", section, encoded.substr(start, end - start));
        if (end < encoded.size())
            out += ';';
        start = end;
    }
    return out;
}

bool is_media_type(std::string_view text) {
    std::size_t i = 0;
    if (!skip_token(text, i) || i >= text.size() || text[i] != '/')
        return false;
    ++i;
    if (!skip_token(text, i))
        return false;
    // Each round reads one parameter: "text/plain; charset=utf-8" ends in the second round. A
    // semicolon with nothing after it fails, as does a space around the "=".
    while (true) {
        skip_spaces(text, i);
        if (i == text.size())
            return true;
        if (text[i] != ';')
            return false;
        ++i;
        skip_spaces(text, i);
        if (!skip_token(text, i) || i >= text.size() || text[i] != '=')
            return false;
        ++i;
        if (!(text.size() > i && text[i] == '"' ? skip_quoted(text, i) : skip_token(text, i)))
            return false;
    }
}

std::string quoted_printable(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    std::string line;
    // A line's trailing space or tab is encoded, or a reader (or a server) could drop it.
    auto finish_line = [&] {
        // Encoding the last character is enough, since the line then no longer ends in white
        // space: "a" with two spaces becomes "a =20".
        if (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
            const auto last = static_cast<unsigned char>(line.back());
            line.pop_back();
            line += '=';
            line += HEX[last >> 4];
            line += HEX[last & 15];
        }
        out += line;
        line.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Both LF and CRLF become one CRLF. A CR without an LF is no line end and goes on to be
        // encoded as =0D.
        if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            if (c == '\r')
                ++i;
            finish_line();
            out += "\r\n";
            continue;
        }
        const auto u = static_cast<unsigned char>(c);
        char piece[3] = {c, 0, 0};
        std::size_t length = 1;
        if (!((u >= 33 && u <= 126 && c != '=') || c == ' ' || c == '\t')) {
            piece[0] = '=';
            piece[1] = HEX[u >> 4];
            piece[2] = HEX[u & 15];
            length = 3;
        }
        // 73 leaves room for a trailing space's "=20" and the soft break's "=" within 76.
        if (line.size() + length > 73) {
            out += line;
            out += "=\r\n";
            line.clear();
        }
        // The piece is added whole after the length check, so a soft break never cuts an =XX in
        // two.
        line.append(piece, length);
    }
    // The last line gets no CRLF here; whoever writes the part adds it.
    finish_line();
    return out;
}

void append_base64_lines(std::string& out, std::span<const std::uint8_t> data) {
    out.reserve(out.size() + (data.size() + 2) / 3 * 4 + data.size() / 57 * 2 + 2);
    // 57 bytes make 76 base64 characters. As 57 is a multiple of 3, padding can appear only at the
    // very end. Line breaks go between lines, not after the last, and empty data adds nothing.
    for (std::size_t i = 0; i < data.size(); i += 57) {
        if (i > 0)
            out += "\r\n";
        tv_core::append_base64(out, std::string_view(reinterpret_cast<const char*>(data.data()) + i,
                                                     std::min<std::size_t>(57, data.size() - i)));
    }
}

std::string base64_lines(std::span<const std::uint8_t> data) {
    std::string out;
    append_base64_lines(out, data);
    return out;
}

std::string date(std::chrono::system_clock::time_point when) {
    static constexpr std::string_view DAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::string_view MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    // The day and month names come from the tables, not from the locale, because mail dates are in
    // English. The epoch gives "Thu, 01 Jan 1970 00:00:00 +0000".
    return fmt::format("{}, {:02} {} {} {:02}:{:02}:{:02} +0000", DAYS[utc.tm_wday], utc.tm_mday,
                       MONTHS[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
}

std::string boundary() {
    static constexpr std::string_view CHARS =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Each thread has its own engine, seeded once, so no lock is needed.
    thread_local std::mt19937_64 engine{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, CHARS.size() - 1);
    // Quoted-printable never puts "_" after "=", and base64 has no "_", so this start keeps the
    // boundary from occurring in an encoded part.
    std::string out = "=_tv_";
    for (int i = 0; i < 32; ++i)
        out += CHARS[pick(engine)];
    return out;
}

}  // namespace tv_mail::mime
