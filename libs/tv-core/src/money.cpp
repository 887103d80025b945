#include "tv_core/money.hpp"

#include <algorithm>
#include <numeric>
#include <optional>
#include <span>
#include <string>

#include "decimal_text.hpp"
#include "tv_core/ascii.hpp"

namespace tv_core::money {

const std::array<Currency, 68> CURRENCIES = {{
    {"USD", "$", "US Dollar", 2},
    {"EUR", "€", "Euro", 2},
    {"GBP", "£", "British Pound", 2},
    {"CAD", "CA$", "Canadian Dollar", 2},
    {"AUD", "A$", "Australian Dollar", 2},
    {"NZD", "NZ$", "New Zealand Dollar", 2},
    {"CHF", "CHF", "Swiss Franc", 2},
    {"SEK", "kr", "Swedish Krona", 2},
    {"NOK", "kr", "Norwegian Krone", 2},
    {"DKK", "kr.", "Danish Krone", 2},
    {"PLN", "zł", "Polish Złoty", 2},
    {"CZK", "Kč", "Czech Koruna", 2},
    {"HUF", "Ft", "Hungarian Forint", 2},
    {"RON", "lei", "Romanian Leu", 2},
    {"BGN", "лв", "Bulgarian Lev", 2},
    {"ISK", "kr", "Icelandic Króna", 0},
    {"TRY", "₺", "Turkish Lira", 2},
    {"ZAR", "R", "South African Rand", 2},
    {"NGN", "₦", "Nigerian Naira", 2},
    {"KES", "KSh", "Kenyan Shilling", 2},
    {"GHS", "GH₵", "Ghanaian Cedi", 2},
    {"UGX", "USh", "Ugandan Shilling", 0},
    {"TZS", "TSh", "Tanzanian Shilling", 2},
    {"RWF", "FRw", "Rwandan Franc", 0},
    {"ZMW", "ZK", "Zambian Kwacha", 2},
    {"BWP", "P", "Botswana Pula", 2},
    {"NAD", "N$", "Namibian Dollar", 2},
    {"MUR", "Rs", "Mauritian Rupee", 2},
    {"EGP", "E£", "Egyptian Pound", 2},
    {"MAD", "DH", "Moroccan Dirham", 2},
    {"XOF", "CFA", "West African CFA Franc", 0},
    {"XAF", "FCFA", "Central African CFA Franc", 0},
    {"INR", "₹", "Indian Rupee", 2},
    {"PKR", "Rs", "Pakistani Rupee", 2},
    {"BDT", "৳", "Bangladeshi Taka", 2},
    {"LKR", "Rs", "Sri Lankan Rupee", 2},
    {"NPR", "Rs", "Nepalese Rupee", 2},
    {"SGD", "S$", "Singapore Dollar", 2},
    {"MYR", "RM", "Malaysian Ringgit", 2},
    {"PHP", "₱", "Philippine Peso", 2},
    {"IDR", "Rp", "Indonesian Rupiah", 2},
    {"THB", "฿", "Thai Baht", 2},
    {"VND", "₫", "Vietnamese Dong", 0},
    {"HKD", "HK$", "Hong Kong Dollar", 2},
    {"JPY", "¥", "Japanese Yen", 0},
    {"KRW", "₩", "South Korean Won", 0},
    {"CNY", "¥", "Chinese Yuan", 2},
    {"TWD", "NT$", "New Taiwan Dollar", 2},
    {"AED", "AED", "UAE Dirham", 2},
    {"SAR", "SAR", "Saudi Riyal", 2},
    {"QAR", "QAR", "Qatari Riyal", 2},
    {"KWD", "KD", "Kuwaiti Dinar", 3},
    {"BHD", "BD", "Bahraini Dinar", 3},
    {"OMR", "OMR", "Omani Rial", 3},
    {"JOD", "JD", "Jordanian Dinar", 3},
    {"ILS", "₪", "Israeli New Shekel", 2},
    {"BRL", "R$", "Brazilian Real", 2},
    {"MXN", "MX$", "Mexican Peso", 2},
    {"ARS", "AR$", "Argentine Peso", 2},
    {"CLP", "CL$", "Chilean Peso", 0},
    {"COP", "CO$", "Colombian Peso", 2},
    {"PEN", "S/", "Peruvian Sol", 2},
    {"UYU", "$U", "Uruguayan Peso", 2},
    {"JMD", "J$", "Jamaican Dollar", 2},
    {"TTD", "TT$", "Trinidad and Tobago Dollar", 2},
    {"BBD", "Bds$", "Barbadian Dollar", 2},
    {"BSD", "B$", "Bahamian Dollar", 2},
    {"FJD", "FJ$", "Fijian Dollar", 2},
}};

const Currency* find_currency(std::string_view code) {
    for (const Currency& c : CURRENCIES)
        if (ascii::iequals(c.code, code))
            return &c;
    return nullptr;
}

std::uint32_t currency_decimals(std::string_view code) {
    const Currency* c = find_currency(code);
    return c ? c->exponent : 2;
}

std::expected<std::int64_t, CoreError> check_amount(std::int64_t amount) {
    if (amount > MAX_AMOUNT || amount < -MAX_AMOUNT)
        return std::unexpected(amount_too_large());
    return amount;
}

std::expected<std::int64_t, CoreError> add(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r))
        return std::unexpected(amount_too_large());
    return check_amount(r);
}

std::expected<std::int64_t, CoreError> sub(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_sub_overflow(a, b, &r))
        return std::unexpected(amount_too_large());
    return check_amount(r);
}

std::expected<std::int64_t, CoreError> to_minor_units_checked(const Decimal& value,
                                                              std::uint32_t dp) {
    const Decimal rounded = value.round_dp(dp);
    const CoreError too_large = amount_too_large();
    // After rounding the scale is at most dp; scale the mantissa up to exactly dp decimals.
    UInt128 m = rounded.mantissa();
    for (std::uint32_t s = rounded.scale(); s < dp && m != 0; ++s) {
        if (m > (UInt128{1} << 64))
            return std::unexpected(too_large);
        m *= 10;
    }
    const UInt128 limit = rounded.is_negative() ? (UInt128{1} << 63) : (UInt128{1} << 63) - 1;
    if (m > limit)
        return std::unexpected(too_large);
    return rounded.is_negative() ? static_cast<std::int64_t>(-static_cast<Int128>(m))
                                 : static_cast<std::int64_t>(m);
}

std::int64_t to_minor_units(const Decimal& value, std::uint32_t dp) {
    return to_minor_units_checked(value, dp).value_or(0);
}

std::expected<Decimal, CoreError> parse_decimal(std::string_view text) {
    auto plain = decimal_text::parse_plain(text);
    if (plain || text.find_first_of("eE") == std::string_view::npos)
        return plain;
    return decimal_text::parse_scientific(text);
}

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_mark(char c) {
    return c == '.' || c == ',';
}

// The length of the blank or apostrophe at `at`: ASCII blanks, the no-break space, the
// thin space and the narrow no-break space; 0 for anything else. Other blanks (the en,
// figure and ideographic spaces, the byte-order mark) are no part of a number.
std::size_t blank_at(std::string_view text, std::size_t at) {
    const char c = text[at];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '\'')
        return 1;
    const std::string_view rest = text.substr(at);
    if (rest.starts_with("\u00a0"))
        return 2;
    if (rest.starts_with("\u2009") || rest.starts_with("\u202f"))
        return 3;
    return 0;
}

// The minus signs people and programs write: the hyphen-minus, U+2212 (which the page and
// the PDFs print), the figure and en/em dashes, and the small and full-width forms.
constexpr std::array<std::string_view, 7> MINUS_SIGNS = {"-",      "\u2212", "\u2012", "\u2013",
                                                         "\u2014", "\ufe63", "\uff0d"};

// Signs that look like a minus but are none: hyphens (soft, plain, non-breaking), the
// horizontal bar, the superscript, subscript and heavy minus, the modifier minus, the small em
// dash and the two- and three-em dashes. A number written with one is refused: read as no sign,
// "\u20105" would be +5.
constexpr std::array<std::string_view, 12> DOUBTFUL_SIGNS = {
    "\u00ad", "\u2010", "\u2011", "\u2015", "\u207b", "\u208b",
    "\u2796", "\u02d7", "\ufe58", "\u2e3a", "\u2e3b", "\u2043"};

std::size_t count_signs(std::string_view text, std::span<const std::string_view> signs) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++at)
        for (std::string_view sign : signs)
            if (text.substr(at).starts_with(sign))
                ++count;
    return count;
}

std::size_t count_minus_signs(std::string_view text) {
    return count_signs(text, MINUS_SIGNS);
}

// Letters against the digits are a currency's code or symbol ("EUR12", "100kr"); any other
// word stands apart ("3 hrs"), or "12abc" and "12e" would pass for 12.
bool written_against(std::string_view letters) {
    if (letters.empty() || find_currency(letters))
        return true;
    return std::ranges::any_of(CURRENCIES, [&](const Currency& c) { return c.symbol == letters; });
}

// The letters that end `text`, and those that begin it.
std::string_view last_letters(std::string_view text) {
    auto at = text.size();
    while (at > 0 && is_letter(text[at - 1]))
        --at;
    return text.substr(at);
}

std::string_view first_letters(std::string_view text) {
    auto length = std::size_t{0};
    while (length < text.size() && is_letter(text[length]))
        ++length;
    return text.substr(0, length);
}

// A point right after a currency's code or symbol written in letters belongs to it: "Rs.100"
// is 100 rupees and "kr.1500" 1500 kroner, not 0.100 and 0.15.
bool point_of_currency(std::string_view before_point) {
    const std::string_view word = last_letters(before_point);
    return !word.empty() && written_against(word);
}

// The number's digits with their marks, the blanks taken out; nullopt when something other
// than marks and grouping blanks stands between two digits. A blank groups only when exactly
// three digits follow it.
std::optional<std::string> number_digits(std::string_view number) {
    std::string kept;
    for (std::size_t at = 0; at < number.size();) {
        // One blank groups: two in a row ("1  234") may part two numbers.
        if (const std::size_t blank = blank_at(number, at)) {
            const std::size_t next = at + blank;
            std::size_t digits = 0;
            while (next + digits < number.size() && is_digit(number[next + digits]))
                ++digits;
            if (digits != 3)
                return std::nullopt;
            at = next;
            continue;
        }
        if (!is_digit(number[at]) && !is_mark(number[at]))
            return std::nullopt;
        kept.push_back(number[at++]);
    }
    return kept;
}

// Every group mark is followed by exactly three digits, then by no digit.
bool groups_by_three(std::string_view text, char mark) {
    for (auto at = text.find(mark); at != std::string_view::npos; at = text.find(mark, at + 1)) {
        const std::string_view next = text.substr(at + 1, 4);
        if (next.size() < 3 || !std::ranges::all_of(next.substr(0, 3), is_digit) ||
            (next.size() == 4 && is_digit(next[3])))
            return false;
    }
    return true;
}

// The digits with the decimal mark as a point and the group mark taken out. Of both marks, the
// one that stands last is the decimal mark; a lone comma groups when there are three or more
// parts, or a second part of exactly three digits after a first of at most three that is not 0;
// several points group. nullopt when a group mark is not followed by exactly three digits.
std::optional<std::string> with_decimal_point(std::string text) {
    const auto point = text.rfind('.');
    const auto comma = text.rfind(',');
    char group = 0;
    if (point != std::string::npos && comma != std::string::npos) {
        group = point > comma ? ',' : '.';
    } else if (comma != std::string::npos) {
        const bool one = text.find(',') == comma;
        if (!one || (text.size() - comma - 1 == 3 && comma <= 3 && text.substr(0, comma) != "0"))
            group = ',';
    } else if (point != std::string::npos && text.find('.') != point) {
        group = '.';
    }
    if (group != 0) {
        if (!groups_by_three(text, group))
            return std::nullopt;
        std::erase(text, group);
    }
    if (const auto decimal = text.find_first_of(".,"); decimal != std::string::npos)
        text[decimal] = '.';
    return text;
}

CoreError unreadable(std::string_view text) {
    return {CoreErrorKind::invalid_decimal, "Invalid decimal: " + std::string(text)};
}

}  // namespace

std::expected<Decimal, CoreError> parse_decimal_lenient(std::string_view text) {
    while (!text.empty() && blank_at(text, 0) == 1 && text[0] != '\'')
        text.remove_prefix(1);
    while (!text.empty() && blank_at(text, text.size() - 1) == 1 && text.back() != '\'')
        text.remove_suffix(1);
    const auto first = std::ranges::find_if(text, is_digit);
    if (first == text.end()) {
        if (text.empty())
            return Decimal{};
        return std::unexpected(unreadable(text));
    }
    std::size_t start = static_cast<std::size_t>(first - text.begin());
    std::size_t end = text.find_last_of("0123456789") + 1;
    // A mark right before the first digit or after the last belongs to the number (",5", "5."),
    // but not a point that ends a currency's letters.
    const bool currency_point =
        start > 0 && text[start - 1] == '.' && point_of_currency(text.substr(0, start - 1));
    if (start > 0 && is_mark(text[start - 1]) && !currency_point)
        --start;
    if (end < text.size() && is_mark(text[end]))
        ++end;
    const std::string_view before = text.substr(0, currency_point ? start - 1 : start);
    const std::string_view after = text.substr(end);
    const auto digits = number_digits(text.substr(start, end - start));
    const std::size_t signs = count_minus_signs(before);
    // A sign after the number, or two before it, leaves its sign in doubt.
    if (!digits || !written_against(last_letters(before)) ||
        !written_against(first_letters(after)) || signs > 1 || count_minus_signs(after) > 0 ||
        count_signs(text, DOUBTFUL_SIGNS) > 0)
        return std::unexpected(unreadable(text));
    const auto marked = with_decimal_point(*digits);
    if (!marked)
        return std::unexpected(unreadable(text));
    auto value = decimal_text::parse_plain((signs == 1 ? "-" : "") + *marked);
    if (!value)
        return std::unexpected(unreadable(text));
    return *value;
}

std::vector<std::int64_t> allocate(std::int64_t total, std::span<const std::int64_t> weights) {
    const std::size_t n = weights.size();
    std::vector<std::int64_t> shares(n, 0);
    if (n == 0)
        return shares;
    Int128 weight_sum = 0;
    for (std::int64_t w : weights)
        weight_sum += w;
    if (weight_sum == 0) {
        shares[0] = total;
        return shares;
    }
    std::vector<UInt128> remainders(n);
    Int128 allotted = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Int128 product = static_cast<Int128>(weights[i]) * total;
        const Int128 share = product / weight_sum;  // truncates toward zero
        const Int128 rest = product - share * weight_sum;
        remainders[i] = static_cast<UInt128>(rest < 0 ? -rest : rest);
        shares[i] = static_cast<std::int64_t>(share);
        allotted += share;
    }
    Int128 left = static_cast<Int128>(total) - allotted;
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return remainders[a] > remainders[b]; });
    const std::int64_t step = left > 0 ? 1 : -1;
    for (std::size_t k = 0; left != 0; k = (k + 1) % n) {
        shares[order[k]] += step;
        left -= step;
    }
    return shares;
}

}  // namespace tv_core::money
