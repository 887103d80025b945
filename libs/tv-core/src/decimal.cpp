#include "tv_core/decimal.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "decimal_text.hpp"
#include "tv_core/try.hpp"

namespace tv_core {

namespace {

constexpr UInt128 pow10_u128(unsigned n) {
    UInt128 p = 1;
    for (unsigned i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// 10^0 .. 10^38, the powers that fit in 128 bits.
constexpr auto POW10 = [] {
    std::array<UInt128, 39> table{};
    for (unsigned i = 0; i < table.size(); ++i)
        table[i] = pow10_u128(i);
    return table;
}();

constexpr std::uint64_t TEN19 = 10'000'000'000'000'000'000ULL;

CoreError overflow_error() {
    return {CoreErrorKind::overflow, "Decimal overflow"};
}

// Unsigned 256-bit integer, enough for a 96-bit mantissa times 10^56 or a full 96 × 96 product.
struct U256 {
    std::array<std::uint64_t, 4> w{};  // little-endian limbs

    static U256 from(UInt128 v) {
        U256 r;
        r.w[0] = static_cast<std::uint64_t>(v);
        r.w[1] = static_cast<std::uint64_t>(v >> 64);
        return r;
    }
    bool fits_u128() const { return w[2] == 0 && w[3] == 0; }
    UInt128 low() const { return (UInt128{w[1]} << 64) | w[0]; }
    bool is_zero() const { return (w[0] | w[1] | w[2] | w[3]) == 0; }

    // this *= m; false when the product does not fit in 256 bits.
    bool mul_small(std::uint64_t m) {
        UInt128 carry = 0;
        for (auto& limb : w) {
            UInt128 t = UInt128{limb} * m + carry;
            limb = static_cast<std::uint64_t>(t);
            carry = t >> 64;
        }
        return carry == 0;
    }
    bool mul_pow10(unsigned n) {
        while (n >= 19) {
            if (!mul_small(TEN19))
                return false;
            n -= 19;
        }
        return n == 0 || mul_small(static_cast<std::uint64_t>(POW10[n]));
    }
    // this /= d, returning the remainder.
    std::uint64_t div_small(std::uint64_t d) {
        UInt128 rem = 0;
        for (int i = 3; i >= 0; --i) {
            UInt128 cur = (rem << 64) | w[static_cast<std::size_t>(i)];
            w[static_cast<std::size_t>(i)] = static_cast<std::uint64_t>(cur / d);
            rem = cur % d;
        }
        return static_cast<std::uint64_t>(rem);
    }
    void div_pow10(unsigned n) {
        while (n >= 19) {
            div_small(TEN19);
            n -= 19;
        }
        if (n > 0)
            div_small(static_cast<std::uint64_t>(POW10[n]));
    }
    void add(const U256& o) {
        UInt128 carry = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            UInt128 t = UInt128{w[i]} + o.w[i] + carry;
            w[i] = static_cast<std::uint64_t>(t);
            carry = t >> 64;
        }
    }
    // this -= o, for this >= o.
    void sub(const U256& o) {
        std::uint64_t borrow = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            std::uint64_t a = w[i];
            std::uint64_t d = a - o.w[i] - borrow;
            borrow = (a < o.w[i] || (a == o.w[i] && borrow)) ? 1 : 0;
            w[i] = d;
        }
    }
    friend std::strong_ordering operator<=>(const U256& a, const U256& b) {
        for (int i = 3; i >= 0; --i) {
            auto k = static_cast<std::size_t>(i);
            if (a.w[k] != b.w[k])
                return a.w[k] <=> b.w[k];
        }
        return std::strong_ordering::equal;
    }
    friend bool operator==(const U256&, const U256&) = default;

    static U256 product(UInt128 a, UInt128 b) {
        const std::uint64_t a0 = static_cast<std::uint64_t>(a),
                            a1 = static_cast<std::uint64_t>(a >> 64);
        const std::uint64_t b0 = static_cast<std::uint64_t>(b),
                            b1 = static_cast<std::uint64_t>(b >> 64);
        U256 r;
        const std::array<std::uint64_t, 2> x{a0, a1}, y{b0, b1};
        for (std::size_t i = 0; i < 2; ++i) {
            UInt128 carry = 0;
            for (std::size_t j = 0; j < 2; ++j) {
                UInt128 t = UInt128{x[i]} * y[j] + r.w[i + j] + carry;
                r.w[i + j] = static_cast<std::uint64_t>(t);
                carry = t >> 64;
            }
            r.w[i + 2] = static_cast<std::uint64_t>(carry);
        }
        return r;
    }
};

// (2^96) × 10^n for the n where it fits in 128 bits: a magnitude below it has at most 96 bits
// once n digits are dropped.
constexpr auto FIT_LIMITS = [] {
    std::array<UInt128, 10> table{};
    for (unsigned n = 0; n < table.size(); ++n)
        table[n] = (UInt128{1} << 96) * pow10_u128(n);
    return table;
}();

// v / 10^n and v % 10^n, in 64-bit arithmetic when the operands allow (much faster).
void divmod_pow10(UInt128 v, unsigned n, UInt128& q, UInt128& r) {
    if (v <= UINT64_MAX && n <= 19) {
        const auto p = static_cast<std::uint64_t>(POW10[n]);
        const auto v64 = static_cast<std::uint64_t>(v);
        q = v64 / p;
        r = v64 % p;
        return;
    }
    q = v / POW10[n];
    r = v % POW10[n];
}

// The last step of every operation: the exact magnitude `m` × 10^-scale, plus whether what lies
// beyond its last digit is at least half a unit there, becomes a Decimal. Digits that do not fit
// (scale above 28 or mantissa above 96 bits) are dropped with rounding half away from zero,
// decided by the first dropped digit, which is exact for that mode.
std::expected<Decimal, CoreError> fit(UInt128 m, int scale, bool negative,
                                      bool tail_at_least_half = false) {
    if (scale < 0)
        return std::unexpected(overflow_error());
    if (scale <= static_cast<int>(Decimal::max_scale) && m < Decimal::max_mantissa + 1) {
        const UInt128 rounded = m + (tail_at_least_half ? 1 : 0);
        if (rounded <= Decimal::max_mantissa)
            return Decimal::from_parts(rounded, static_cast<std::uint32_t>(scale), negative);
    }
    auto drop = static_cast<unsigned>(std::max(1, scale - static_cast<int>(Decimal::max_scale)));
    while (drop < FIT_LIMITS.size() && m >= FIT_LIMITS[drop])
        ++drop;
    for (; static_cast<int>(drop) <= scale; ++drop) {
        // m < 10^39, so dropping more than 38 digits leaves nothing, not even a half.
        if (drop > 38)
            return Decimal::from_parts(0, static_cast<std::uint32_t>(scale) - drop, negative);
        UInt128 q = 0, r = 0;
        divmod_pow10(m, drop, q, r);
        if (r >= POW10[drop] / 2)
            ++q;
        if (q <= Decimal::max_mantissa)
            return Decimal::from_parts(q, static_cast<std::uint32_t>(scale) - drop, negative);
    }
    return std::unexpected(overflow_error());
}

std::expected<Decimal, CoreError> fit(const U256& mant, int scale, bool negative,
                                      bool tail_at_least_half) {
    if (mant.fits_u128())
        return fit(mant.low(), scale, negative, tail_at_least_half);
    if (scale < 0)
        return std::unexpected(overflow_error());
    const U256 max = U256::from(Decimal::max_mantissa);
    for (int drop = std::max(1, scale - static_cast<int>(Decimal::max_scale)); drop <= scale;
         ++drop) {
        U256 t = mant;
        t.div_pow10(static_cast<unsigned>(drop - 1));
        const std::uint64_t first_dropped = t.div_small(10);
        if (t > max)
            continue;
        UInt128 q = t.low();
        if (first_dropped >= 5)
            ++q;
        if (q > Decimal::max_mantissa)
            continue;
        return Decimal::from_parts(q, static_cast<std::uint32_t>(scale - drop), negative);
    }
    return std::unexpected(overflow_error());
}

// Both magnitudes at the larger of the two scales.
struct Aligned {
    U256 a, b;
    int scale;
};

Aligned align(const Decimal& x, const Decimal& y) {
    const int scale = static_cast<int>(std::max(x.scale(), y.scale()));
    Aligned r{U256::from(x.mantissa()), U256::from(y.mantissa()), scale};
    // 96 bits times at most 10^28 always fits in 256 bits.
    ignore_result(r.a.mul_pow10(static_cast<unsigned>(scale) - x.scale()));
    ignore_result(r.b.mul_pow10(static_cast<unsigned>(scale) - y.scale()));
    return r;
}

std::expected<Decimal, CoreError> add_signed(const Decimal& x, const Decimal& y, bool y_negative) {
    if (x.scale() == y.scale()) {
        // Fast path: two 96-bit magnitudes always fit in 128 bits.
        const UInt128 a = x.mantissa(), b = y.mantissa();
        if (x.is_negative() == y_negative)
            return fit(a + b, static_cast<int>(x.scale()), y_negative);
        if (a >= b)
            return fit(a - b, static_cast<int>(x.scale()), x.is_negative());
        return fit(b - a, static_cast<int>(x.scale()), y_negative);
    }
    Aligned al = align(x, y);
    if (x.is_negative() == y_negative) {
        al.a.add(al.b);
        return fit(al.a, al.scale, y_negative, false);
    }
    if (al.a >= al.b) {
        al.a.sub(al.b);
        return fit(al.a, al.scale, x.is_negative(), false);
    }
    al.b.sub(al.a);
    return fit(al.b, al.scale, y_negative, false);
}

std::string u128_digits(UInt128 v) {
    if (v == 0)
        return "0";
    char buf[40];
    std::size_t n = 0;
    while (v != 0) {
        buf[n++] = static_cast<char>('0' + static_cast<int>(v % 10));
        v /= 10;
    }
    std::string out(n, '0');
    for (std::size_t i = 0; i < n; ++i)
        out[i] = buf[n - 1 - i];
    return out;
}

// v / 10^n rounded; n may exceed the powers that fit (the result is then 0).
UInt128 drop_digits(UInt128 v, unsigned n, Rounding mode) {
    if (n == 0)
        return v;
    if (n > 38)
        return 0;  // v < 10^29, so even the first dropped digit is 0
    UInt128 q = 0, r = 0;
    divmod_pow10(v, n, q, r);
    const UInt128 half = POW10[n] / 2;  // 10^n is even for n >= 1
    bool up = false;
    if (mode == Rounding::half_away_from_zero)
        up = r >= half;
    else
        up = r > half || (r == half && (q & 1) != 0);
    return q + (up ? 1 : 0);
}

// n when m is 10^n, else -1.
int power_of_ten(UInt128 m) {
    for (unsigned n = 0; n <= Decimal::max_scale + 1 && POW10[n] <= m; ++n)
        if (POW10[n] == m)
            return static_cast<int>(n);
    return -1;
}

// Trailing zeros of an exact result, down to the scale the operands suggest.
void strip_zeros(UInt128& m, int& scale, int down_to) {
    while (scale > down_to && m != 0) {
        UInt128 q = 0, r = 0;
        divmod_pow10(m, 1, q, r);
        if (r != 0)
            break;
        m = q;
        --scale;
    }
}

}  // namespace

Decimal Decimal::from_i64(std::int64_t value) {
    const bool negative = value < 0;
    // Negate in 128 bits so INT64_MIN does not overflow.
    const UInt128 magnitude =
        negative ? static_cast<UInt128>(-static_cast<Int128>(value)) : static_cast<UInt128>(value);
    return Decimal(magnitude, 0, negative);
}

std::expected<Decimal, CoreError> Decimal::from_parts(UInt128 mantissa, std::uint32_t scale,
                                                      bool negative) {
    if (mantissa > max_mantissa || scale > max_scale)
        return std::unexpected(overflow_error());
    return Decimal(mantissa, scale, negative);
}

Decimal Decimal::negated() const {
    return Decimal(mantissa_, scale_, !negative_);
}

Decimal Decimal::abs() const {
    return Decimal(mantissa_, scale_, false);
}

std::expected<Decimal, CoreError> Decimal::checked_add(const Decimal& other) const {
    return add_signed(*this, other, other.negative_);
}

std::expected<Decimal, CoreError> Decimal::checked_sub(const Decimal& other) const {
    return add_signed(*this, other, !other.negative_ && other.mantissa_ != 0);
}

std::expected<Decimal, CoreError> Decimal::checked_mul(const Decimal& other) const {
    const bool negative = negative_ != other.negative_;
    const int scale = static_cast<int>(scale_ + other.scale_);
    constexpr UInt128 limb = UInt128{1} << 64;
    if (mantissa_ < limb && other.mantissa_ < limb)
        return fit(mantissa_ * other.mantissa_, scale, negative);
    return fit(U256::product(mantissa_, other.mantissa_), scale, negative, false);
}

std::expected<Decimal, CoreError> Decimal::checked_div(const Decimal& other) const {
    if (other.mantissa_ == 0)
        return std::unexpected(CoreError{CoreErrorKind::division_by_zero, "Division by zero"});
    const bool negative = negative_ != other.negative_;
    const int preferred_scale =
        std::max(0, static_cast<int>(scale_) - static_cast<int>(other.scale_));
    if (mantissa_ == 0)
        return Decimal(0, static_cast<std::uint32_t>(preferred_scale), false);

    // Dividing by a power of ten (the 100 of a percentage) only moves the point when the
    // scale allows; the result is the one the long division below would give.
    if (const int shift = power_of_ten(other.mantissa_); shift >= 0) {
        int scale = static_cast<int>(scale_) + shift - static_cast<int>(other.scale_);
        if (scale >= 0 && scale <= static_cast<int>(max_scale)) {
            UInt128 m = mantissa_;
            strip_zeros(m, scale, preferred_scale);
            return Decimal(m, static_cast<std::uint32_t>(scale), negative);
        }
    }

    // Long division in chunks of up to nine digits: the remainder stays below the 96-bit divisor,
    // so remainder × 10^9 fits in 128 bits. One digit past the largest scale is produced so that
    // the final rounding sees it.
    const UInt128 divisor = other.mantissa_;
    UInt128 q = mantissa_ / divisor;
    UInt128 r = mantissa_ % divisor;
    int scale = static_cast<int>(scale_) - static_cast<int>(other.scale_);
    const int target = static_cast<int>(max_scale) + 1;
    while ((r != 0 || scale < 0) && scale < target) {
        unsigned k = r == 0 ? static_cast<unsigned>(std::min(9, -scale))
                            : static_cast<unsigned>(std::min(9, target - scale));
        while (k > 0 && q > (~UInt128{0}) / POW10[k])
            --k;
        if (k == 0)
            break;  // already far more digits than fit
        const UInt128 scaled = r * POW10[k];
        q = q * POW10[k] + scaled / divisor;
        r = scaled % divisor;
        scale += static_cast<int>(k);
    }
    if (r == 0)
        strip_zeros(q, scale, preferred_scale);
    return fit(q, scale, negative, r != 0 && r >= divisor - r);
}

Decimal Decimal::round_dp(std::uint32_t dp, Rounding mode) const {
    if (dp >= scale_)
        return *this;
    return Decimal(drop_digits(mantissa_, scale_ - dp, mode), dp, negative_);
}

Decimal Decimal::normalized() const {
    UInt128 m = mantissa_;
    std::uint32_t s = scale_;
    while (s > 0 && m % 10 == 0) {
        m /= 10;
        --s;
    }
    return Decimal(m, s, negative_);
}

std::expected<std::int64_t, CoreError> Decimal::to_i64() const {
    const UInt128 whole = mantissa_ / POW10[scale_];
    const UInt128 limit = negative_ ? (UInt128{1} << 63) : (UInt128{1} << 63) - 1;
    if (whole > limit)
        return std::unexpected(overflow_error());
    return negative_ ? static_cast<std::int64_t>(-static_cast<Int128>(whole))
                     : static_cast<std::int64_t>(whole);
}

std::string Decimal::to_string() const {
    std::string digits = u128_digits(mantissa_);
    if (digits.size() <= scale_)
        digits.insert(0, scale_ + 1 - digits.size(), '0');
    if (scale_ > 0)
        digits.insert(digits.size() - scale_, 1, '.');
    if (negative_)
        digits.insert(0, 1, '-');
    return digits;
}

bool operator==(const Decimal& a, const Decimal& b) {
    return (a <=> b) == 0;
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
    if (a.negative_ != b.negative_)
        return a.negative_ ? std::strong_ordering::less : std::strong_ordering::greater;
    std::strong_ordering magnitude = std::strong_ordering::equal;
    if (a.scale_ == b.scale_) {
        magnitude = a.mantissa_ <=> b.mantissa_;
    } else {
        const Aligned al = align(a, b);
        magnitude = al.a <=> al.b;
    }
    if (!a.negative_)
        return magnitude;
    return 0 <=> magnitude;
}

// Decimal text: the plain form and scientific notation, with the exact refusal messages.
namespace decimal_text {

namespace {

CoreError invalid(std::string_view what) {
    return {CoreErrorKind::invalid_decimal, "Invalid decimal: " + std::string(what)};
}

}  // namespace

std::expected<Decimal, CoreError> parse_plain(std::string_view text) {
    if (text.empty())
        return std::unexpected(invalid("empty"));
    std::size_t i = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        i = 1;
    }
    std::string whole, fraction;
    bool seen_point = false, seen_digit = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            (seen_point ? fraction : whole).push_back(c);
            seen_digit = true;
        } else if (c == '_') {
            if (!seen_digit)
                return std::unexpected(invalid("must start lead with a number"));
        } else if (c == '.') {
            if (seen_point)
                return std::unexpected(invalid("two decimal points"));
            seen_point = true;
        } else {
            return std::unexpected(invalid("unknown character"));
        }
    }
    if (!seen_digit)
        return std::unexpected(invalid("no digits found"));

    const auto first_significant = whole.find_first_not_of('0');
    whole.erase(0, first_significant == std::string::npos ? whole.size() : first_significant);
    if (whole.size() > 29)
        return std::unexpected(invalid("overflow from too many digits"));
    UInt128 m = 0;
    for (char c : whole)
        m = m * 10 + static_cast<unsigned>(c - '0');
    if (m > Decimal::max_mantissa)
        return std::unexpected(invalid("overflow from too many digits"));

    // Fractional digits that do not fit are rounded away, half away from zero.
    std::uint32_t scale = 0;
    std::size_t used = 0;
    while (used < fraction.size() && scale < Decimal::max_scale) {
        const UInt128 next = m * 10 + static_cast<unsigned>(fraction[used] - '0');
        if (next > Decimal::max_mantissa)
            break;
        m = next;
        ++scale;
        ++used;
    }
    if (used < fraction.size() && fraction[used] >= '5') {
        if (m < Decimal::max_mantissa) {
            ++m;
        } else if (scale == 0) {
            return std::unexpected(invalid("overflow from mantissa after rounding"));
        } else {
            // One digit fewer leaves room for the carry; m holds exact digits, so this is
            // the value rounded once at that scale.
            m = m / 10 + (m % 10 >= 5 ? 1 : 0);
            --scale;
        }
    }
    return Decimal::from_parts(m, scale, negative);
}

std::expected<Decimal, CoreError> parse_scientific(std::string_view text) {
    const auto e = text.find_first_of("eE");
    if (e == std::string_view::npos)
        return std::unexpected(invalid("invalid exponent"));
    auto mantissa = parse_plain(text.substr(0, e));
    if (!mantissa)
        return mantissa;

    std::string_view exp_text = text.substr(e + 1);
    bool exp_negative = false;
    if (!exp_text.empty() && (exp_text[0] == '+' || exp_text[0] == '-')) {
        exp_negative = exp_text[0] == '-';
        exp_text.remove_prefix(1);
    }
    if (exp_text.empty())
        return std::unexpected(invalid("invalid exponent"));
    // Exponents beyond a few hundred act alike (all digits gone, or an overflow), so cap them.
    std::int64_t exponent = 0;
    for (char c : exp_text) {
        if (c < '0' || c > '9')
            return std::unexpected(invalid("invalid exponent"));
        exponent = std::min<std::int64_t>(exponent * 10 + (c - '0'), 1000);
    }
    if (exp_negative)
        exponent = -exponent;

    const Decimal& m = *mantissa;
    const std::int64_t scale = static_cast<std::int64_t>(m.scale()) - exponent;
    if (m.is_zero()) {
        return Decimal::from_parts(
            0, static_cast<std::uint32_t>(std::clamp<std::int64_t>(scale, 0, Decimal::max_scale)),
            false);
    }
    if (scale < 0) {
        const auto shift = static_cast<unsigned>(-scale);
        if (shift > 38 || m.mantissa() > Decimal::max_mantissa / POW10[shift])
            return std::unexpected(invalid("overflow from scientific notation"));
        return Decimal::from_parts(m.mantissa() * POW10[shift], 0, m.is_negative());
    }
    if (scale > static_cast<std::int64_t>(Decimal::max_scale)) {
        const auto drop = static_cast<unsigned>(scale - Decimal::max_scale);
        return Decimal::from_parts(drop_digits(m.mantissa(), drop, Rounding::half_away_from_zero),
                                   Decimal::max_scale, m.is_negative());
    }
    return Decimal::from_parts(m.mantissa(), static_cast<std::uint32_t>(scale), m.is_negative());
}

}  // namespace decimal_text

}  // namespace tv_core
