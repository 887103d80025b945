#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tv_core/date.hpp"
#include "tv_core/decimal.hpp"

// How amounts, quantities and dates read on documents, statements and e-mails, for 25 locales.
namespace tv_core::locale {

struct Locale {
    std::string_view code;         // "en-US"
    std::string_view name;         // in its own language
    std::string_view lang;         // "en"
    std::string_view date_format;  // a format_date pattern
    std::string_view decimal;      // decimal separator
    std::string_view group;        // thousands separator (may be several bytes)
    bool indian;                   // last three digits, then pairs
    bool symbol_before;            // currency symbol before the amount
    bool symbol_space;             // a no-break space between symbol and amount
};

// In a fixed order: the first row is the default, and a language falls back to its first row.
extern const std::array<Locale, 25> LOCALES;

// A locale's number settings, owning copies of its separators.
struct NumberFormat {
    std::string decimal;
    std::string group;
    bool indian = false;
    bool symbol_before = true;
    bool symbol_space = false;
};

// The row with that code (ASCII letters compared without regard to case), else the first row of
// its language (the code up to a hyphen or underscore), else en-US.
const Locale& find_locale(std::string_view code);

NumberFormat number_format(const Locale& locale);

// The full month name (1 to 12) in en, es, pt, fr or de; English for any other language.
std::string_view month_name(std::string_view lang, unsigned month);

// Runs of D, M and Y are replaced (D 5, DD 05, M 3, MM 03, MMM short name, MMMM full name,
// Y/YY/YYY 24, YYYY 2024); every other character is copied. In es and pt, "D MMMM YYYY" reads
// "5 de marzo de 2024".
std::string format_date(const Date& date, std::string_view pattern, std::string_view lang);

// An amount in minor units with the currency's decimals and symbol ("$1,234.56", "−$0.05",
// "1.234,56 €"); a code not in the table gets 2 decimals and the code as its symbol.
std::string format_money(std::int64_t amount, std::string_view currency,
                         const NumberFormat& format);

// A unit price as the documents print it: rounded half to even to 4 places,
// trailing zeros dropped down to the currency's decimals, with the symbol and
// sign placed as format_money places them ("$1,234.5678", "−2,50 €").
std::string format_price(const Decimal& value, std::string_view currency,
                         const NumberFormat& format);

// Separators into a run of digits: every three from the right, or Indian (3, then pairs).
std::string group_digits(std::string_view digits, std::string_view separator, bool indian);

// Decimal text rounded half to even to at most max_decimals, without trailing zeros, grouped;
// text that does not parse counts as 0.
std::string format_decimal(std::string_view value, const NumberFormat& format,
                           std::uint32_t max_decimals);

}  // namespace tv_core::locale
