#pragma once

#include <optional>
#include <string>
#include <string_view>

// Text as the program cleans and compares it: the stores, mail and documents
// use these so that every layer stores and shows one form.
namespace tv_core {

// The text without Unicode white space at either end.
[[nodiscard]] std::string_view trim(std::string_view text);

// An optional text as stored: trimmed, and none when nothing is left.
[[nodiscard]] std::optional<std::string> clean_optional(const std::optional<std::string>& text);

// The text without line breaks and other control characters (C0, DEL, C1, U+2028,
// U+2029), for what must stay on one line: a name, an address line, a mail header. A run
// of them between two kept characters leaves one space ("Ada\r\nBcc: …" is "Ada Bcc: …").
[[nodiscard]] std::string single_line(std::string_view text);

// Lower case for comparing keys: ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic capitals are folded; everything else is kept byte for byte.
[[nodiscard]] std::string fold_case(std::string_view text);

// Full Unicode upper case, the same on every machine whatever its locale: each
// lowercase or titlecase letter takes its full mapping (ß becomes SS, ǆ becomes
// Ǆ), as GLib's g_utf8_strup outside a Turkish or Lithuanian locale; everything
// else, and a byte that is not UTF-8, is kept byte for byte. The table is
// written by tools/upper_case_table.py.
[[nodiscard]] std::string upper_case(std::string_view text);

}  // namespace tv_core
