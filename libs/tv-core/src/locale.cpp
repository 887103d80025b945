/*
 * Formats dates, amounts, prices and plain decimals by the conventions of a locale. A caller picks
 * a row with find_locale, turns it into a NumberFormat with number_format, and passes that to the
 * number functions; dates take the row's pattern and language directly. The number functions share
 * one path: the magnitude is split into whole part and fraction, group_digits separates the whole
 * part, and the sign is added last. The tables are constant, and all text is UTF-8, so characters
 * and bytes are counted separately.
 */
#include "tv_core/locale.hpp"

#include <fmt/format.h>

#include "tv_core/ascii.hpp"
#include "tv_core/money.hpp"

namespace tv_core::locale {

namespace {

constexpr std::string_view COMMA = ",";
constexpr std::string_view STOP = ".";
constexpr std::string_view SPACE = " ";
// This separator takes three bytes in UTF-8, as does the apostrophe below, which is why separators
// are strings and not single chars.
constexpr std::string_view NARROW_NBSP = "\u202F";
constexpr std::string_view APOSTROPHE = "\u2019";
constexpr std::string_view NBSP = "\u00A0";

// The position of a language here selects its row in MONTHS, so both must change together. English
// has to stay first, because month_name falls back to row 0.
constexpr std::array<std::string_view, 5> LANGUAGES = {"en", "es", "pt", "fr", "de"};

// Full month names by language, in the order of LANGUAGES.
constexpr std::array<std::array<std::string_view, 12>, 5> MONTHS = {{
    {"January", "February", "March", "April", "May", "June", "July", "August", "September",
     "October", "November", "December"},
    {"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre",
     "octubre", "noviembre", "diciembre"},
    {"janeiro", "fevereiro", "março", "abril", "maio", "junho", "julho", "agosto", "setembro",
     "outubro", "novembro", "dezembro"},
    {"janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août", "septembre",
     "octobre", "novembre", "décembre"},
    {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober",
     "November", "Dezember"},
}};

// In UTF-8 every byte of a character after its first has the bit pattern 10xxxxxx.
bool is_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Counts only the bytes that start a character: "août" is five bytes but four characters.
std::size_t char_count(std::string_view s) {
    std::size_t n = 0;
    for (char c : s)
        n += is_continuation(c) ? 0 : 1;
    return n;
}

// The bytes of the first n characters.
std::string_view first_chars(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t seen = 0; i < s.size(); ++i) {
        // Stops at the first byte of character n + 1, so a character is never cut in half. For
        // "février" and n = 3 the loop ends at "r" with i = 4, which gives the four bytes of
        // "fév".
        if (!is_continuation(s[i]) && seen++ == n)
            break;
    }
    return s.substr(0, i);
}

std::string short_month(std::string_view lang, unsigned month) {
    // "März" has four characters and would be kept whole by the length rule below, so its short
    // form is given here.
    if (lang == "de" && month == 3)
        return "Mär";
    const std::string_view full = month_name(lang, month);
    // Names of up to four characters are not shortened: "June", "mayo" and "août" stay as they
    // are, while "September" becomes "Sep" and "enero" becomes "ene.".
    if (char_count(full) <= 4)
        return std::string(full);
    std::string cut(first_chars(full, 3));
    if (lang != "en" && lang != "de")
        cut += '.';
    return cut;
}

std::string year_text(int year) {
    // A field width counts the sign, so -5 under {:04} would give "-005"; formatting the magnitude
    // apart gives "-0005".
    return year < 0 ? fmt::format("-{:04}", -year) : fmt::format("{:04}", year);
}

// Renders one run of equal pattern characters. D, M and Y are fields whose form depends on the run
// length; for March in English, M, MM, MMM and MMMM give 3, 03, Mar and March.
std::string run_text(char c, std::size_t length, const Date& date, std::string_view lang) {
    switch (c) {
        case 'D':
            return length == 1 ? fmt::format("{}", date.day()) : fmt::format("{:02}", date.day());
        case 'M':
            if (length == 1)
                return fmt::format("{}", date.month());
            if (length == 2)
                return fmt::format("{:02}", date.month());
            if (length == 3)
                return short_month(lang, date.month());
            return std::string(month_name(lang, date.month()));
        case 'Y':
            if (length < 4)
                return fmt::format("{:02}", ((date.year() % 100) + 100) % 100);
            return year_text(date.year());
        default:
            // Any other character is copied as often as it stood in the pattern, which is how
            // separators and spaces get through.
            return std::string(length, c);
    }
}

}  // namespace

// Row order matters: the first row of a language serves its unlisted regions, and the first row of
// all serves unknown languages. Moving es-ES below es-MX would change the format given for
// "es-PE".
const std::array<Locale, 25> LOCALES = {{
    {"en-US", "English (United States)", "en", "MMM D, YYYY", STOP, COMMA, false, true, false},
    {"en-GB", "English (United Kingdom)", "en", "D MMM YYYY", STOP, COMMA, false, true, false},
    {"en-CA", "English (Canada)", "en", "MMM D, YYYY", STOP, COMMA, false, true, false},
    {"en-AU", "English (Australia)", "en", "D MMM YYYY", STOP, COMMA, false, true, false},
    {"en-NZ", "English (New Zealand)", "en", "D MMM YYYY", STOP, COMMA, false, true, false},
    {"en-IE", "English (Ireland)", "en", "D MMM YYYY", STOP, COMMA, false, true, false},
    {"en-IN", "English (India)", "en", "DD MMM YYYY", STOP, COMMA, true, true, false},
    {"en-ZA", "English (South Africa)", "en", "DD MMM YYYY", STOP, SPACE, false, true, false},
    {"en-NG", "English (Nigeria)", "en", "DD MMM YYYY", STOP, COMMA, false, true, false},
    {"en-KE", "English (Kenya)", "en", "DD MMM YYYY", STOP, COMMA, false, true, true},
    {"en-SG", "English (Singapore)", "en", "D MMM YYYY", STOP, COMMA, false, true, false},
    {"en-PH", "English (Philippines)", "en", "MMM D, YYYY", STOP, COMMA, false, true, false},
    {"es-ES", "Español (España)", "es", "D MMM YYYY", COMMA, STOP, false, false, true},
    {"es-MX", "Español (México)", "es", "DD/MM/YYYY", STOP, COMMA, false, true, false},
    {"es-AR", "Español (Argentina)", "es", "DD/MM/YYYY", COMMA, STOP, false, true, true},
    {"es-CO", "Español (Colombia)", "es", "DD/MM/YYYY", COMMA, STOP, false, true, true},
    {"es-CL", "Español (Chile)", "es", "DD-MM-YYYY", COMMA, STOP, false, true, false},
    {"pt-BR", "Português (Brasil)", "pt", "DD/MM/YYYY", COMMA, STOP, false, true, true},
    {"pt-PT", "Português (Portugal)", "pt", "DD/MM/YYYY", COMMA, SPACE, false, false, true},
    {"fr-FR", "Français (France)", "fr", "D MMMM YYYY", COMMA, NARROW_NBSP, false, false, true},
    {"fr-CA", "Français (Canada)", "fr", "D MMMM YYYY", COMMA, SPACE, false, false, true},
    {"fr-BE", "Français (Belgique)", "fr", "DD/MM/YYYY", COMMA, STOP, false, false, true},
    {"de-DE", "Deutsch (Deutschland)", "de", "DD.MM.YYYY", COMMA, STOP, false, false, true},
    {"de-AT", "Deutsch (Österreich)", "de", "DD.MM.YYYY", COMMA, STOP, false, true, true},
    {"de-CH", "Deutsch (Schweiz)", "de", "DD.MM.YYYY", STOP, APOSTROPHE, false, true, true},
}};

// Tries the full code, then the language before the first "-" or "_", then the first row, so it
// always returns a reference into LOCALES. "de-at" finds de-AT, "pt-AO" gets pt-BR, and "ja" gets
// en-US.
const Locale& find_locale(std::string_view code) {
    for (const Locale& l : LOCALES)
        if (ascii::iequals(l.code, code))
            return l;
    const std::string_view lang = code.substr(0, code.find_first_of("-_"));
    for (const Locale& l : LOCALES)
        if (ascii::iequals(l.lang, lang))
            return l;
    return LOCALES.front();
}

NumberFormat number_format(const Locale& locale) {
    // The separators are copied into strings, so the result can be altered or kept apart from the
    // table row. The initializers are positional and must follow the field order of NumberFormat.
    return NumberFormat{std::string(locale.decimal), std::string(locale.group), locale.indian,
                        locale.symbol_before, locale.symbol_space};
}

std::string_view month_name(std::string_view lang, unsigned month) {
    // An invalid month gives an empty name, which also keeps month - 1 from wrapping around at 0.
    if (month < 1 || month > 12)
        return {};
    // An unknown language leaves the column at 0 and so gets English names.
    std::size_t column = 0;
    for (std::size_t i = 0; i < LANGUAGES.size(); ++i)
        if (LANGUAGES[i] == lang)
            column = i;
    return MONTHS[column][month - 1];
}

std::string format_date(const Date& date, std::string_view pattern, std::string_view lang) {
    // Spanish and Portuguese join a long date with "de", as in "5 de marzo de 2024", which the
    // pattern letters cannot express. Only this exact pattern is treated so.
    if ((lang == "es" || lang == "pt") && pattern == "D MMMM YYYY")
        return fmt::format("{} de {} de {}", date.day(), month_name(lang, date.month()),
                           date.year());
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        std::size_t j = i;
        // The first comparison is of a character with itself, so each run has at least one
        // character and the outer loop advances. "DD/MM/YYYY" splits into DD, /, MM, / and YYYY.
        while (j < pattern.size() && pattern[j] == pattern[i])
            ++j;
        out += run_text(pattern[i], j - i, date, lang);
        i = j;
    }
    return out;
}

// Expects bare digits: a sign or a decimal point would be counted as a digit and shift the groups.
std::string group_digits(std::string_view digits, std::string_view separator, bool indian) {
    std::string out;
    out.reserve(digits.size() * (1 + separator.size()));
    for (std::size_t i = 0; i < digits.size(); ++i) {
        out += digits[i];
        const std::size_t after = digits.size() - 1 - i;
        if (after == 0)
            continue;
        // after is the number of digits still to come. The Indian style closes a group at 3 and
        // then at 5, 7 and so on, so 12345678 becomes 1,23,45,678; otherwise it splits at
        // multiples of three, giving 12,345,678.
        const bool split = indian ? (after == 3 || (after % 2 == 1 && after >= 5)) : after % 3 == 0;
        if (split)
            out += separator;
    }
    return out;
}

namespace {

// The symbol where the locale puts it, and U+2212 MINUS SIGN before the whole,
// as deductions are written: one sign for every negative amount.
std::string with_symbol(bool negative, std::string_view number, std::string_view symbol,
                        const NumberFormat& format) {
    // The no-break space keeps the symbol and the number on one line when text wraps.
    const std::string_view space = format.symbol_space ? NBSP : std::string_view{};
    std::string out = negative ? "\u2212" : "";
    if (format.symbol_before)
        out += fmt::format("{}{}{}", symbol, space, number);
    else
        out += fmt::format("{}{}{}", number, space, symbol);
    return out;
}

}  // namespace

// Takes the amount in the currency's minor units: 123456 in USD under en-US gives "$1,234.56", and
// in JPY, which has no decimals, "¥123,456".
std::string format_money(std::int64_t amount, std::string_view currency,
                         const NumberFormat& format) {
    const money::Currency* row = money::find_currency(currency);
    // A currency missing from the table is still printed, with two decimals and its code in place
    // of a symbol. format_price does the same.
    const std::uint32_t decimals = row ? row->exponent : 2;
    const std::string_view symbol = row ? row->symbol : currency;

    // The magnitude in unsigned arithmetic, so the most negative amount has one.
    const std::uint64_t magnitude =
        amount < 0 ? 0 - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
    std::uint64_t unit = 1;
    for (std::uint32_t i = 0; i < decimals; ++i)
        unit *= 10;
    std::string number =
        group_digits(fmt::format("{}", magnitude / unit), format.group, format.indian);
    // The remainder is padded with zeros to the full number of decimals, or 5 cents would read as
    // ".5" instead of ".05".
    if (decimals > 0)
        number += fmt::format("{}{:0{}}", format.decimal, magnitude % unit, decimals);

    return with_symbol(amount < 0, number, symbol, format);
}

// Unlike format_money this takes the price in major units and may show more decimals than the
// currency has, up to four: in USD under en-US, 0.0125 stays "$0.0125" and 1.5 is filled up to
// "$1.50".
std::string format_price(const Decimal& value, std::string_view currency,
                         const NumberFormat& format) {
    const money::Currency* row = money::find_currency(currency);
    const std::uint32_t decimals = row ? row->exponent : 2;
    const std::string_view symbol = row ? row->symbol : currency;
    // Half-even rounding sends a tie to the even digit, so 0.00125 becomes 0.0012. The sign
    // further down is read from this rounded value, to agree with the digits shown.
    const Decimal shown = value.round_dp(4, Rounding::half_even).normalized();
    const std::string plain = shown.abs().to_string();
    const std::size_t point = plain.find('.');
    std::string fraction = point == std::string::npos ? std::string() : plain.substr(point + 1);
    if (fraction.size() < decimals)
        fraction.append(decimals - fraction.size(), '0');
    // Without a point, point is npos and substr takes the whole text.
    std::string number =
        group_digits(std::string_view(plain).substr(0, point), format.group, format.indian);
    if (!fraction.empty())
        number += format.decimal + fraction;
    return with_symbol(shown.is_negative(), number, symbol, format);
}

// Formats a number without a currency: "1234.5" under de-DE gives "1.234,5" when at least one
// decimal is allowed. No zeros are added to the fraction, and a negative number gets a plain
// hyphen, not the U+2212 used for money.
std::string format_decimal(std::string_view value, const NumberFormat& format,
                           std::uint32_t max_decimals) {
    // Text that cannot be parsed is shown as a default Decimal; the caller gets no error and must
    // check beforehand if the difference matters.
    const Decimal parsed = money::parse_decimal(value).value_or(Decimal{});
    const Decimal shown = parsed.round_dp(max_decimals, Rounding::half_even).normalized();
    // The text of the magnitude: digits, and a point before the fraction when there is one.
    const std::string plain = shown.abs().to_string();
    const std::size_t point = plain.find('.');
    std::string out = shown.is_negative() ? "-" : "";
    out += group_digits(std::string_view(plain).substr(0, point), format.group, format.indian);
    if (point != std::string::npos)
        out += format.decimal + plain.substr(point + 1);
    return out;
}

}  // namespace tv_core::locale
