#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The pieces of our MIME writer. Every header text that comes from input is
// either plain printable ASCII or written as encoded words, so no CR or LF from
// input ever reaches the message's header block.
namespace tv_mail::mime {

// Printable ASCII only (space included; no TAB, CR, LF or other control), and
// nothing a reader would take for an encoded word.
[[nodiscard]] bool is_plain_text(std::string_view text);

// "Name: value" folded at spaces to lines of at most 78 characters where it
// can be, ending in CRLF. Unfolding (removing each CRLF) gives the line back.
[[nodiscard]] std::string header(std::string_view name, std::string_view value);

// Unstructured text (a Subject): as it is when plain, else RFC 2047 encoded
// words ("=?utf-8?b?...?=") of whole UTF-8 characters, separated by spaces.
[[nodiscard]] std::string unstructured(std::string_view text);

// A display name as a phrase: atoms, a quoted string, or encoded words.
[[nodiscard]] std::string phrase(std::string_view name);

// The Content-Disposition value of an attachment: filename="..." for a short
// plain name, else the RFC 2231 form utf-8''%XX, in numbered sections when long.
[[nodiscard]] std::string attachment_disposition(std::string_view file_name);

// True for "type/subtype" with optional "; name=value" parameters.
[[nodiscard]] bool is_media_type(std::string_view text);

// Quoted-printable with CRLF line breaks (a lone LF counts as one), lines of at
// most 76 characters; no line break is added after the last line.
[[nodiscard]] std::string quoted_printable(std::string_view text);

// Base64 in lines of 76 characters joined by CRLF.
[[nodiscard]] std::string base64_lines(std::span<const std::uint8_t> data);
// The same written at the end of `out`: an attachment is encoded straight into
// its message.
void append_base64_lines(std::string& out, std::span<const std::uint8_t> data);

// RFC 5322 date in UTC: "Tue, 01 Jul 2025 09:05:03 +0000".
[[nodiscard]] std::string date(std::chrono::system_clock::time_point when);

// A fresh multipart boundary. It starts with "=_", which neither quoted-printable
// nor base64 output can hold, so no part can contain it.
[[nodiscard]] std::string boundary();

}  // namespace tv_mail::mime
