#include "tv_core/money.hpp"

#include <algorithm>
#include <numeric>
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

std::expected<std::int64_t, CoreError> add(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r))
        return std::unexpected(amount_too_large());
    return r;
}

std::expected<std::int64_t, CoreError> sub(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_sub_overflow(a, b, &r))
        return std::unexpected(amount_too_large());
    return r;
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

Decimal parse_decimal_lenient(std::string_view text) {
    std::string kept;
    // Bytes of multi-byte UTF-8 characters are all >= 0x80, so filtering bytes drops whole
    // characters.
    for (char c : text)
        if ((c >= '0' && c <= '9') || c == '-' || c == '.')
            kept.push_back(c);
    return parse_decimal(kept).value_or(Decimal{});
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
