// Number patterns and date formats. The input is text lines: a counter, a
// YYYY-MM-DD date, a language, a number pattern, and the rest a date format.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "tv_app/commands/core/settings.hpp"
#include "tv_core/date.hpp"
#include "tv_core/locale.hpp"
#include "tv_core/numbering.hpp"
#include "tv_core/try.hpp"

namespace {

using tv_core::Date;
namespace numbering = tv_core::numbering;
namespace locale = tv_core::locale;

std::string_view next_line(std::string_view& rest) {
    const auto newline = rest.find('\n');
    const std::string_view line = rest.substr(0, newline);
    rest = newline == std::string_view::npos ? std::string_view{} : rest.substr(newline + 1);
    return line;
}

std::int64_t counter_of(std::string_view text) {
    std::int64_t value = 42;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

void check_number(std::string_view pattern, std::int64_t counter, const Date& date) {
    const std::string number = numbering::format_number(pattern, counter, date);
    if (pattern.find('{') == std::string_view::npos)
        FUZZ_CHECK(number == pattern, number);
    // Every token grows by at most the 20 characters of a counter, or its own hash signs.
    FUZZ_CHECK(number.size() <= 7 * pattern.size() + 20, std::string(pattern));
    // A pattern whose number changes with the counter has one by the settings' test, so a
    // pattern that passes the test never gives one number to every document.
    const std::int64_t other = counter == 7 ? 8 : 7;
    if (numbering::format_number(pattern, other, date) != number)
        FUZZ_CHECK(numbering::has_counter(pattern), std::string(pattern));
    tv_core::ignore_result(commands::core::preview_number(std::string(pattern)));
}

void check_date(std::string_view format, std::string_view lang, const Date& date) {
    const std::string text = locale::format_date(date, format, lang);
    if (format.find_first_of("DMY") == std::string_view::npos)
        FUZZ_CHECK(text == format, text);
    if (date.year() >= 1000 && date.year() <= 9999)
        FUZZ_CHECK(locale::format_date(date, "YYYY-MM-DD", lang) == date.to_string(),
                   date.to_string());
    FUZZ_CHECK(!locale::month_name(lang, date.month()).empty(), std::string(lang));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::int64_t counter = counter_of(next_line(rest));
    const Date date = Date::parse(next_line(rest)).value_or(*Date::from_ymd(2024, 3, 5));
    const std::string_view lang = next_line(rest);
    const std::string_view pattern = next_line(rest);
    check_number(pattern, counter, date);
    check_date(rest, lang, date);
    return 0;
}
