/*
 * Expands brace tokens in a number pattern from a counter and a date, and tells whether a pattern
 * uses the counter. The text between tokens is copied as it stands, and append_token either writes
 * a token's value or returns false so that the caller copies the token with its braces. With
 * counter 7 and a date in 2024, "INV-{YYYY}-{###}" gives "INV-2024-007".
 */
#include "tv_core/numbering.hpp"

#include <cstdlib>

#include <fmt/format.h>

namespace tv_core::numbering {

namespace {

// The token's value, or nothing when the token is literal text.
bool append_token(std::string_view token, std::int64_t counter, const Date& date,
                  std::string& out) {
    const int year = date.year();
    if (token == "N") {
        out += fmt::format("{}", counter);
    } else if (token == "YY") {
        // The remainder takes the sign of a negative year, so it is shifted back into 0 to 99:
        // year -5 gives -5, then 95.
        out += fmt::format("{:02}", ((year % 100) + 100) % 100);
    } else if (token == "MM") {
        out += fmt::format("{:02}", date.month());
    } else if (token == "DD") {
        out += fmt::format("{:02}", date.day());
    } else if (token == "YYYY") {
        // The sign is written apart so that the digits still fill four places: -5 becomes "-0005".
        out += year < 0 ? fmt::format("-{:04}", -year) : fmt::format("{:04}", year);
    } else if (!token.empty() && token.find_first_not_of('#') == std::string_view::npos) {
        // The whole width, however long: it cannot exceed the pattern's own length.
        out += fmt::format("{:0{}}", counter, token.size());
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::string format_number(std::string_view pattern, std::int64_t counter, const Date& date) {
    std::string out;
    out.reserve(pattern.size() + 8);
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        const std::size_t open = pattern.find('{', pos);
        if (open == std::string_view::npos)
            break;
        out.append(pattern.substr(pos, open - pos));
        const std::size_t close = pattern.find('}', open + 1);
        if (close == std::string_view::npos) {
            // An opening brace without a closing one ends the scan; pos goes back to the brace so
            // that the final append keeps it and the rest.
            pos = open;
            break;
        }
        const std::string_view token = pattern.substr(open + 1, close - open - 1);
        if (!append_token(token, counter, date, out))
            out.append(pattern.substr(open, close - open + 1));
        pos = close + 1;
    }
    out.append(pattern.substr(std::min(pos, pattern.size())));
    return out;
}

bool has_counter(std::string_view pattern) {
    return pattern.find("{N}") != std::string_view::npos ||
           pattern.find("{#") != std::string_view::npos;
}

}  // namespace tv_core::numbering
