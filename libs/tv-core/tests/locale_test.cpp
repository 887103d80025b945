/*
 * Checks the locale table and the functions that write money, prices, grouped digits, decimals and
 * dates by it. Most tests walk a list of inputs with the exact text expected; number tests chain
 * find_locale into number_format and hand the result to the formatter, while date tests pass a
 * language code directly. Separators, minus signs and spaces are compared character by character,
 * so look-alikes count as differences. The last test reads its cases from a JSON file named by
 * TV_LOCALE_FIGURES and holds the tables and formatters to it.
 */
#include "tv_core/locale.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "tv_core/money.hpp"

namespace {

using namespace tv_core::locale;
using tv_core::Date;

// The no-break space between an amount and its symbol looks like a plain space in source and in
// failure output, so it has a name here. It differs from U+202F, the narrow one that groups French
// digits.
const std::string NBSP = "\u00A0";

// Day and month both have one digit, so padded and unpadded tokens give different text: D gives 5
// and DD gives 05.
Date march_5_2024() {
    return Date::from_ymd(2024, 3, 5).value();
}

TEST(Locales, TableHoldsTwentyFiveUniqueRowsWithEnUsFirst) {
    // A set keeps one copy of equal codes, so a row that repeats another's code adds nothing to
    // the count of 25.
    std::set<std::string_view> codes;
    for (const Locale& l : LOCALES) {
        codes.insert(l.code);
        EXPECT_EQ(l.code.substr(0, 2), l.lang);
    }
    EXPECT_EQ(codes.size(), 25u);
    EXPECT_EQ(LOCALES.front().code, "en-US");
    // Swiss grouping uses the right single quotation mark, not the ASCII apostrophe, and French
    // grouping the narrow no-break space. The escapes keep them from being mistaken for the plain
    // characters.
    EXPECT_EQ(find_locale("de-CH").group, "\u2019");
    EXPECT_EQ(find_locale("fr-FR").group, "\u202F");
}

TEST(Locales, FindFallsBackToTheLanguageThenEnUs) {
    // Letter case is ignored, but the separator must be a hyphen: en_GB misses the en-GB row and
    // falls to the row for en, which is en-US. A language with several rows has one fixed answer,
    // so pt gives pt-BR and es-PE gives es-ES. A leading space spoils the language too, and "
    // en-GB" ends at the en-US default.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"EN-gb", "en-GB"}, {"en-GB", "en-GB"}, {"en_GB", "en-US"},  {"fr-CH", "fr-FR"},
        {"pt", "pt-BR"},    {"es-PE", "es-ES"}, {"de-LU", "de-DE"},  {"", "en-US"},
        {"it-IT", "en-US"}, {"DE_at", "de-DE"}, {" en-GB", "en-US"}, {"pt-pt", "pt-PT"},
    };
    for (const auto& [code, found] : cases)
        EXPECT_EQ(find_locale(code).code, found) << code;
}

struct MoneyCase {
    // Counts minor units, so 1234 is 1,234 yen but 12.34 dollars.
    std::int64_t amount;
    const char* currency;
    const char* locale;
    std::string expected;
};

TEST(FormatMoney, PlacesSymbolSeparatorsAndDecimals) {
    // The currency sets the number of decimals and the locale sets separators and symbol position:
    // 1234567 KWD has three decimals and reads 1,234.567. The sign is U+2212 and stands before the
    // symbol. An unknown code serves as its own symbol with two decimals. INT64_MIN has no
    // positive counterpart in 64 bits, so its digits can't come from a plain negation.
    const std::vector<MoneyCase> cases = {
        {123456, "USD", "en-US", "$1,234.56"},
        {-123456, "USD", "en-US", "\u2212$1,234.56"},
        {5, "USD", "en-US", "$0.05"},
        {0, "USD", "en-US", "$0.00"},
        {123456, "EUR", "de-DE", "1.234,56" + NBSP + "€"},
        {123456, "EUR", "fr-FR", "1\u202F234,56" + NBSP + "€"},
        {-5, "EUR", "de-DE", "\u22120,05" + NBSP + "€"},
        {12345678, "INR", "en-IN", "₹1,23,456.78"},
        {1234, "JPY", "en-US", "¥1,234"},
        {1234567, "KWD", "en-US", "KD1,234.567"},
        {1000, "XYZ", "en-US", "XYZ10.00"},
        {1000, "usd", "en-US", "$10.00"},
        {123456, "KES", "en-KE", "KSh" + NBSP + "1,234.56"},
        {123456789, "CHF", "de-CH", "CHF" + NBSP + "1\u2019234\u2019567.89"},
        {INT64_MIN, "USD", "en-US", "\u2212$92,233,720,368,547,758.08"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_money(c.amount, c.currency, number_format(find_locale(c.locale))),
                  c.expected)
            << c.amount << " " << c.currency << " " << c.locale;
}

// Unit prices keep up to four decimals; symbol, separators and sign are placed
// as for every other amount.
TEST(FormatPrice, KeepsFourDecimalsAndPlacesTheSymbolAsAmountsDo) {
    // The currency's own decimals are the minimum and four the maximum: 2.5 EUR is filled up to
    // 2,50, while 1.5 JPY keeps its one decimal although yen have none. 0.123456 rounds to 0.1235.
    // 0.00005 lies halfway between 0.0000 and 0.0001, goes to the even 0.0000, and is then cut
    // back to two decimals.
    const std::vector<std::tuple<const char*, const char*, const char*, std::string>> cases = {
        {"1234.5678", "USD", "en-US", "$1,234.5678"},
        {"0.123456", "USD", "en-US", "$0.1235"},
        {"0.00005", "USD", "en-US", "$0.00"},  // half to even
        {"2.5", "EUR", "de-DE", "2,50" + NBSP + "€"},
        {"-2.5", "EUR", "de-DE", "\u22122,50" + NBSP + "€"},
        {"1000", "JPY", "en-US", "¥1,000"},
        {"1.5", "JPY", "en-US", "¥1.5"},
        {"12", "XYZ", "en-US", "XYZ12.00"},
        {"1234567.1", "INR", "en-IN", "₹12,34,567.10"},
    };
    for (const auto& [value, currency, locale, expected] : cases)
        EXPECT_EQ(format_price(*tv_core::money::parse_decimal(value), currency,
                               number_format(find_locale(locale))),
                  expected)
            << value << " " << currency << " " << locale;
}

TEST(GroupDigits, InsertsSeparatorsNormallyOrTheIndianWay) {
    // The Indian way splits off the last three digits and then goes on in pairs, so 123456789
    // becomes 12,34,56,789. Up to four digits both ways agree. No separator may lead the text, as
    // 123 and 123456 show.
    const std::vector<std::tuple<const char*, bool, const char*>> cases = {
        {"", false, ""},
        {"123", false, "123"},
        {"1234", false, "1,234"},
        {"1234567", false, "1,234,567"},
        {"123456", false, "123,456"},
        {"1234567", true, "12,34,567"},
        {"123", true, "123"},
        {"1234", true, "1,234"},
        {"123456789", true, "12,34,56,789"},
    };
    for (const auto& [digits, indian, expected] : cases)
        EXPECT_EQ(group_digits(digits, ",", indian), expected) << digits;
    // The separator is a string, not a char: U+202F takes three bytes in UTF-8 and has to go in
    // whole.
    EXPECT_EQ(group_digits("1234567", "\u202F", false), "1\u202F234\u202F567");
}

struct DecimalCase {
    const char* value;
    const char* locale;
    std::uint32_t max_decimals;
    const char* expected;
};

TEST(FormatDecimal, RoundsHalfToEvenAndDropsTrailingZeros) {
    // A tie goes to the even digit: 2.345 gives 2.34 and 2.355 gives 2.36. The limit is a maximum,
    // so 3.00 shrinks to 3. A value that rounds to zero loses its sign, and unreadable text gives
    // 0. Negative numbers take the ASCII hyphen here, unlike format_money, which writes U+2212.
    const std::vector<DecimalCase> cases = {
        {"1234.5000", "en-US", 2, "1,234.5"},
        {"-0.001", "en-US", 2, "0"},
        {"-1500", "de-DE", 2, "-1.500"},
        {"not a number", "en-US", 2, "0"},
        {"2.345", "en-US", 2, "2.34"},
        {"2.355", "en-US", 2, "2.36"},
        {"2.5", "en-US", 0, "2"},
        {"3.00", "en-US", 2, "3"},
        {"0.125", "en-US", 4, "0.125"},
        {"1234567.891", "en-IN", 2, "12,34,567.89"},
        {"1.5", "fr-FR", 2, "1,5"},
        {"1e3", "en-US", 2, "1,000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_decimal(c.value, number_format(find_locale(c.locale)), c.max_decimals),
                  c.expected)
            << c.value;
}

struct DateCase {
    const char* pattern;
    const char* lang;
    const char* expected;
};

TEST(FormatDate, ReplacesRunsAndKeepsOtherText) {
    // A run of one letter is a single token, whatever its length. One to three Y give the
    // two-digit year and four or more the full one; runs of D beyond two stay padded, and runs of
    // M beyond four stay the full name. Lowercase letters are plain text. Spanish and Portuguese
    // gain "de" around the month in "D MMMM YYYY", but "DD MMMM, YYYY" shows that a long month
    // alone doesn't bring it.
    const std::vector<DateCase> cases = {
        {"MMM D, YYYY", "en", "Mar 5, 2024"},
        {"D MMM YYYY", "es", "5 mar. 2024"},
        {"D MMM YYYY", "de", "5 Mär 2024"},
        {"DD.MM.YYYY", "de", "05.03.2024"},
        {"D MMMM YYYY", "es", "5 de marzo de 2024"},
        {"D MMMM YYYY", "pt", "5 de março de 2024"},
        {"D MMMM YYYY", "fr", "5 mars 2024"},
        {"D MMMM YYYY", "de", "5 März 2024"},
        {"D MMMM YYYY", "en", "5 March 2024"},
        {"DD MMMM, YYYY", "es", "05 marzo, 2024"},
        {"M/D/YY", "en", "3/5/24"},
        {"Y-YYY-YYYYY", "en", "24-24-2024"},
        {"DDD MMMMMM", "en", "05 March"},
        {"dd/mm/yyyy", "en", "dd/mm/yyyy"},
        {"YYYY-MM-DD", "xx", "2024-03-05"},
        {"", "en", ""},
        {"MMM", "it", "Mar."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_date(march_5_2024(), c.pattern, c.lang), c.expected)
            << c.pattern << " " << c.lang;
}

TEST(FormatDate, ShortMonthNamesFollowTheLengthRule) {
    struct Case {
        unsigned month;
        const char* lang;
        const char* expected;
    };
    // Names of up to four letters stay whole, as June and août do, and longer ones are cut to
    // three letters: with a dot in French, Spanish and Portuguese, without one in English. German
    // cuts even the four letters of März, and adds no dot. A language without its own column,
    // which includes the uppercase DE, gets English names but with the dot, as in "Jan." and
    // "Mar.".
    const std::vector<Case> cases = {
        {6, "en", "June"}, {7, "en", "July"},  {5, "en", "May"},  {9, "en", "Sep"},
        {7, "fr", "jui."}, {2, "fr", "fév."},  {8, "fr", "août"}, {3, "fr", "mars"},
        {5, "es", "mayo"}, {12, "es", "dic."}, {12, "de", "Dez"}, {3, "de", "Mär"},
        {2, "pt", "fev."}, {1, "it", "Jan."},  {3, "DE", "Mar."}, {6, "it", "June"},
    };
    for (const auto& c : cases) {
        const Date d = Date::from_ymd(2024, c.month, 1).value();
        EXPECT_EQ(format_date(d, "MMM", c.lang), c.expected) << c.month << " " << c.lang;
    }
    // Year 9 shows the zero padding of both year forms.
    EXPECT_EQ(format_date(Date::from_ymd(9, 1, 2).value(), "YYYY YY", "en"), "0009 09");
}

TEST(MonthName, SelectsTheLanguageColumnOrEnglish) {
    // Months count from 1. Language codes match in lowercase only, so "Fr" gets the English name,
    // as an empty code does.
    EXPECT_EQ(month_name("de", 3), "März");
    EXPECT_EQ(month_name("pt", 10), "outubro");
    EXPECT_EQ(month_name("Fr", 1), "January");
    EXPECT_EQ(month_name("", 12), "December");
}

// The page writes every figure by the rule of these functions, and its tests run the same
// cases: a pt-PT total read "2348,24 €" on the screen and "2 348,24 €" on the PDF, an en-GB
// date "18 Sept 2026" and "18 Sep 2026". The cases' locale rows, currencies and month names
// are what the page is given, so they must be the tables' own.
TEST(LocaleFigures, TheCasesThePageRunsTooHoldHere) {
    std::ifstream file(TV_LOCALE_FIGURES);
    // Stops here and shows the path if the file can't be opened; parsing the failed stream would
    // throw an error that doesn't name it.
    ASSERT_TRUE(file) << TV_LOCALE_FIGURES;
    const nlohmann::json cases = nlohmann::json::parse(file);
    for (const auto& row : cases["locales"]) {
        const Locale& locale = find_locale(row["code"].get<std::string>());
        SCOPED_TRACE(locale.code);
        // find_locale answers an unknown code with a fallback row, so this comparison proves that
        // the row is the one asked for.
        EXPECT_EQ(locale.code, row["code"]);
        EXPECT_EQ(locale.name, row["name"]);
        EXPECT_EQ(locale.lang, row["lang"]);
        EXPECT_EQ(locale.date_format, row["date_format"]);
        EXPECT_EQ(locale.decimal, row["decimal"]);
        EXPECT_EQ(locale.group, row["group"]);
        EXPECT_EQ(locale.indian, row["indian"]);
        EXPECT_EQ(locale.symbol_before, row["symbol_before"]);
        EXPECT_EQ(locale.symbol_space, row["symbol_space"]);
    }
    // The first row must agree as well, since the order of the table matters: its front is the
    // en-US default.
    EXPECT_EQ(cases["locales"][0]["code"], LOCALES.front().code);
    for (const auto& currency : cases["currencies"]) {
        const auto* row = tv_core::money::find_currency(currency["code"].get<std::string>());
        // Ends the test before the null pointer of an unknown code is dereferenced below.
        ASSERT_NE(row, nullptr) << currency;
        EXPECT_EQ(row->symbol, currency["symbol"]);
        EXPECT_EQ(row->exponent, currency["exponent"]);
    }
    for (const auto& [lang, names] : cases["months"].items())
        for (unsigned month = 1; month <= 12; ++month)
            EXPECT_EQ(month_name(lang, month), names[month - 1]) << lang << " " << month;
    const auto format_of = [](const nlohmann::json& c) {
        return number_format(find_locale(c["locale"].get<std::string>()));
    };
    for (const auto& c : cases["money"])
        EXPECT_EQ(format_money(c["amount"], c["currency"].get<std::string>(), format_of(c)),
                  c["text"])
            << c;
    for (const auto& c : cases["dates"]) {
        const Locale& locale = find_locale(c["locale"].get<std::string>());
        // A null pattern in the file stands for the locale's own date format.
        const std::string pattern = c["pattern"].is_null() ? std::string(locale.date_format)
                                                           : c["pattern"].get<std::string>();
        EXPECT_EQ(
            format_date(Date::parse(c["date"].get<std::string>()).value(), pattern, locale.lang),
            c["text"])
            << c;
    }
    for (const auto& c : cases["numbers"])
        EXPECT_EQ(format_decimal(c["value"].get<std::string>(), format_of(c), 4), c["text"]) << c;
}

}  // namespace
