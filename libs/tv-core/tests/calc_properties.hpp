/*
 * Draws random invoices, recomputes their figures in exact fractions and reports each disagreement
 * as a readable line. A caller takes a CalcInput from random_document, passes it to
 * calc::compute_totals and gives input and result to check_totals and
 * check_refused_when_too_large; an empty list means success. check_totals first tests relations
 * between the returned figures, then compares them with expected_totals, which works on Q values.
 * An overflow in that arithmetic travels up as nullopt, and the exact comparison is then left out
 * rather than failed. The generator is the only state carried between documents, so the order of
 * draws decides what a seed produces.
 */
#pragma once

// Seeded random documents and the properties their totals must have, shared by
// the fixed-seed cases in CTest and the large run under fuzz/. The figures are
// checked against the stated invariants and, where the arithmetic is exact
// (every mode but the inclusive division), against an independent computation
// in 128-bit rationals.

#include <algorithm>
#include <cstdint>
#include <expected>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "tv_core/calc.hpp"
#include "tv_core/decimal.hpp"
#include "tv_core/money.hpp"

namespace tv_core::properties {

using calc::CalcInput;
using calc::CalcLine;
using calc::DocumentTotals;
using calc::TaxRate;

// ---- Random documents ------------------------------------------------------

struct Shape {
    // Copied unchanged into each document, so one run stays with one combination of mode and
    // rounding.
    PriceMode price_mode = PriceMode::exclusive;
    TaxRounding tax_rounding = TaxRounding::per_line;
    // Magnitudes near and beyond what a 64-bit amount holds.
    bool huge = false;
};

// Draws a scale, a whole part and a fraction below one, and joins them into a mantissa: scale 2,
// whole 19 and fraction 99 give 1999, which is 19.99. With a nonzero scale the value can exceed
// max_whole by less than one, so a maximum of 100 with scale 2 may yield 100.99.
inline Decimal decimal_of(std::mt19937_64& rng, std::int64_t max_whole, std::uint32_t max_scale,
                          bool may_be_negative) {
    const std::uint32_t scale = std::uniform_int_distribution<std::uint32_t>(0, max_scale)(rng);
    std::int64_t unit = 1;
    for (std::uint32_t i = 0; i < scale; ++i)
        unit *= 10;
    const std::int64_t whole = std::uniform_int_distribution<std::int64_t>(0, max_whole)(rng);
    const std::int64_t fraction = std::uniform_int_distribution<std::int64_t>(0, unit - 1)(rng);
    // Widened before multiplying: a whole part of 10^15 at scale 4 makes 10^19, which a signed
    // 64-bit integer cannot hold.
    const UInt128 mantissa =
        static_cast<UInt128>(whole) * static_cast<UInt128>(unit) + static_cast<UInt128>(fraction);
    // One value in eight is negative. The draw is skipped when negatives are not allowed, so
    // changing that argument shifts all later draws of the same seed.
    const bool negative = may_be_negative && rng() % 8 == 0;
    // The result is dereferenced unchecked, so max_whole and max_scale must stay within what
    // from_parts accepts.
    return *Decimal::from_parts(mantissa, scale, negative);
}

// A third of the discounts are absent, a third are percentages and a third are amounts.
inline std::optional<Discount> discount_of(std::mt19937_64& rng, std::int64_t max_amount) {
    switch (rng() % 6) {
        case 0:
        case 1:
            return std::nullopt;
        case 2:
            return Discount{DiscountKind::percent, decimal_of(rng, 100, 2, false)};
        case 3:  // beyond the range, clamped to 0..100
            return Discount{DiscountKind::percent, decimal_of(rng, 250, 1, true)};
        default:
            // Amounts may be negative or larger than what they are taken from, which exercises the
            // bounds that discount_q applies as well.
            return Discount{DiscountKind::amount, decimal_of(rng, max_amount, 2, true)};
    }
}

// Up to four taxes (ids "1" to "4"), some compound, and lines that name them
// (and sometimes an id no rate has, or one twice).
inline CalcInput random_document(std::mt19937_64& rng, const Shape& shape) {
    // Mixes currencies of zero, two and three decimals with a lower-case code, so that rounding is
    // tried at different precisions.
    static const char* const CURRENCIES[] = {"EUR", "JPY", "KWD", "usd", "XYZ", "CLP", "BHD"};
    CalcInput in;
    in.currency = CURRENCIES[rng() % std::size(CURRENCIES)];
    in.price_mode = shape.price_mode;
    in.tax_rounding = shape.tax_rounding;
    in.tax_exempt = rng() % 20 == 0;

    // Zero to four rates, so some documents have lines that name ids while no rate exists at all.
    const std::size_t taxes = rng() % 5;
    for (std::size_t i = 0; i < taxes; ++i) {
        // Braced initialisation evaluates from left to right, so the rate is drawn before the
        // compound flag. A plain function call would leave that order to the compiler and could
        // change the documents a seed gives.
        in.tax_rates.push_back(TaxRate{std::to_string(i + 1), fmt::format("Tax {}", i + 1),
                                       decimal_of(rng, 27, 2, false), rng() % 3 == 0});
    }
    // At the huge end, quantity times price reaches about 10^27, far past 64 bits, while the
    // ordinary limits stay near 10^10.
    const std::int64_t max_quantity = shape.huge ? 1'000'000'000'000 : 10'000;
    const std::int64_t max_price = shape.huge ? 1'000'000'000'000'000 : 1'000'000;
    const std::size_t lines = rng() % 9;
    for (std::size_t i = 0; i < lines; ++i) {
        CalcLine line;
        // A quarter of the quantities and, independently, a quarter of the prices stay small, so a
        // huge document can hold modest lines beside overflowing ones.
        line.quantity = decimal_of(rng, rng() % 4 == 0 ? 3 : max_quantity, 6, true);
        line.unit_price = decimal_of(rng, rng() % 4 == 0 ? 20 : max_price, 4, true);
        line.discount = discount_of(rng, max_price);
        // Runs one past the largest possible rate id, so "5" never matches. With fewer than four
        // rates the higher ids are unknown too.
        for (std::size_t t = 1; t <= 5; ++t)
            if (rng() % 3 == 0)
                line.tax_ids.push_back(std::to_string(t));
        if (!line.tax_ids.empty() && rng() % 10 == 0)
            line.tax_ids.push_back(line.tax_ids.front());
        in.lines.push_back(std::move(line));
    }
    // Up to about four times the largest price, so the document discount may fall short of the
    // subtotal or exceed it.
    in.discount = discount_of(rng, max_price * 4);
    return in;
}

// The document as one readable text, for a failure message.
inline std::string describe(const CalcInput& in) {
    // Shared by the document and its lines, which both hold an optional discount.
    auto discount = [](const std::optional<Discount>& d) -> std::string {
        if (!d)
            return "none";
        return fmt::format("{} {}", d->kind == DiscountKind::percent ? "percent" : "amount",
                           d->value.to_string());
    };
    // Starts with a header such as "EUR exclusive per_line exempt discount percent 10", followed
    // by one indented line per tax and per document line.
    std::string out =
        fmt::format("{} {} {}{} discount {}\n", in.currency,
                    in.price_mode == PriceMode::inclusive ? "inclusive" : "exclusive",
                    in.tax_rounding == TaxRounding::per_document ? "per_document" : "per_line",
                    in.tax_exempt ? " exempt" : "", discount(in.discount));
    for (const TaxRate& r : in.tax_rates)
        out +=
            fmt::format("  tax {} {}{}\n", r.id, r.rate.to_string(), r.compound ? " compound" : "");
    for (const CalcLine& l : in.lines)
        out +=
            fmt::format("  line {} x {} discount {} taxes [{}]\n", l.quantity.to_string(),
                        l.unit_price.to_string(), discount(l.discount), fmt::join(l.tax_ids, ","));
    return out;
}

// ---- Exact arithmetic ------------------------------------------------------

// A rational with a positive denominator; every operation refuses to overflow.
struct Q {
    // Q{} is zero. Outside intermediate steps a Q is kept in lowest terms with den above zero;
    // q_round needs the positive denominator and q_is_half needs the lowest terms.
    Int128 num = 0;
    Int128 den = 1;
};

// Goes through the builtin because signed overflow is undefined behaviour and could not be
// detected afterwards.
inline std::optional<Int128> mul(Int128 a, Int128 b) {
    Int128 r;
    if (__builtin_mul_overflow(a, b, &r))
        return std::nullopt;
    return r;
}
inline std::optional<Int128> add(Int128 a, Int128 b) {
    Int128 r;
    if (__builtin_add_overflow(a, b, &r))
        return std::nullopt;
    return r;
}
// Works up to n = 38; 10^39 is beyond 128 bits and gives nullopt.
inline std::optional<Int128> pow10(std::uint32_t n) {
    Int128 r = 1;
    for (std::uint32_t i = 0; i < n; ++i) {
        auto next = mul(r, 10);
        if (!next)
            return std::nullopt;
        r = *next;
    }
    return r;
}
// Euclid's algorithm. Only a is made positive, since callers pass a denominator as b. gcd(0, den)
// is den, which turns 0/den into 0/1, and the result is never 0, so callers can divide by it.
inline Int128 gcd(Int128 a, Int128 b) {
    if (a < 0)
        a = -a;
    while (b != 0) {
        const Int128 t = a % b;
        a = b;
        b = t;
    }
    return a == 0 ? 1 : a;
}
// Moves the sign into the numerator and cancels: -50/-100 becomes 50/100 and then 1/2. The
// denominator must not be zero.
inline Q reduce(Int128 num, Int128 den) {
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const Int128 g = gcd(num, den);
    return {num / g, den / g};
}
// The mantissa over a power of ten, reduced: 12.50 is 1250/100, so 25/2.
inline std::optional<Q> q_of(const Decimal& d) {
    auto den = pow10(d.scale());  // at most 10^28
    const Int128 m = static_cast<Int128>(d.mantissa());
    return reduce(d.is_negative() ? -m : m, *den);
}
inline Q q_int(Int128 n) {
    return {n, 1};
}
// Cross-multiplies before reducing, so it may give up although the reduced sum would fit. Callers
// must read nullopt as "cannot follow", not as proof that the figure is too large.
inline std::optional<Q> q_add(const Q& a, const Q& b) {
    auto left = mul(a.num, b.den);
    auto right = mul(b.num, a.den);
    auto den = mul(a.den, b.den);
    if (!left || !right || !den)
        return std::nullopt;
    auto num = add(*left, *right);
    if (!num)
        return std::nullopt;
    return reduce(*num, *den);
}
inline std::optional<Q> q_sub(const Q& a, const Q& b) {
    return q_add(a, Q{-b.num, b.den});
}
// Cancels crosswise first to keep the products small: for 2/3 × 9/4, g1 is 2 and g2 is 3, leaving
// 1 × 3 over 1 × 2, that is 3/2.
inline std::optional<Q> q_mul(const Q& a, const Q& b) {
    const Int128 g1 = gcd(a.num, b.den);
    const Int128 g2 = gcd(b.num, a.den);
    auto num = mul(a.num / g1, b.num / g2);
    auto den = mul(a.den / g2, b.den / g1);
    if (!num || !den)
        return std::nullopt;
    return reduce(*num, *den);
}
// Multiplies by the reciprocal. reduce puts the sign back in the numerator: dividing by -2/3
// multiplies by -3/2.
inline std::optional<Q> q_div(const Q& a, const Q& b) {
    if (b.num == 0)
        return std::nullopt;
    return q_mul(a, reduce(b.den, b.num));
}
// Takes the sign of the difference, so it gives up wherever the subtraction does.
inline std::optional<int> q_cmp(const Q& a, const Q& b) {
    auto d = q_sub(a, b);
    if (!d)
        return std::nullopt;
    return d->num < 0 ? -1 : d->num > 0 ? 1 : 0;
}
// Half away from zero to an integer.
inline Int128 q_round(const Q& q) {
    const Int128 whole = q.num / q.den;  // toward zero
    Int128 rest = q.num % q.den;
    if (rest < 0)
        rest = -rest;
    // For -5/2, whole is -2 and rest is 1, and 2 × 1 >= 2 steps away from zero to -3; 7/3 stays at
    // 2. The direction comes from q.num because whole has lost the sign when it is 0, as for -1/2,
    // which must become -1.
    if (2 * rest >= q.den)
        return q.num < 0 ? whole - 1 : whole + 1;
    return whole;
}
// True when the value lies exactly halfway between two integers.
inline bool q_is_half(const Q& q) {
    // Valid only in lowest terms: 5/2 has denominator 2, while a whole number such as 4/2 has been
    // reduced to denominator 1.
    return q.den == 2;
}

// ---- The independent computation -----------------------------------------

// What the totals should be, in minor units; none where this computation
// cannot follow exactly (a figure beyond its 128-bit range).
struct Expected {
    // One element per input line, kept in 128 bits so that a figure past the 64-bit range stays
    // visible to check_refused_when_too_large.
    std::vector<Int128> gross, amount, tax_total;
    Int128 subtotal = 0, discount = 0;
    std::vector<Int128> breakdown;  // per entry of the computed breakdown
    // Inclusive prices divide to 28 digits: a tax exactly halfway may round either way, and so
    // may everything computed from it.
    std::vector<bool> line_uncertain, entry_uncertain;
};

// Gives the unrounded discount on base, in the same unit as base. None means no discount is
// computable within 128 bits; an absent discount gives zero.
inline std::optional<Q> discount_q(const std::optional<Discount>& discount, const Q& base) {
    if (!discount)
        return Q{};
    auto value = q_of(discount->value);
    if (!value)
        return std::nullopt;
    std::optional<Q> v;
    if (discount->kind == DiscountKind::amount) {
        v = value->num < 0 ? Q{} : *value;
    } else {
        // The percentage is held to 0..100 before use: -5 takes nothing off and 150 takes off the
        // whole base.
        Q p = *value;
        if (p.num < 0)
            p = Q{};
        if (p.num > 100 * p.den)
            p = q_int(100);
        v = q_mul(base, *q_div(p, q_int(100)));
        if (!v)
            return std::nullopt;
    }
    auto order = q_cmp(*v, base);
    if (!order)
        return std::nullopt;
    // The base is the limit on the side of its own sign. On -100, 10 percent gives -10 and an
    // amount of 5 stays 5, since both lie above -100. On 10, an amount of 25 is cut to 10, and on
    // zero the discount is zero.
    if (base.num < 0)
        return *order > 0 ? *v : base;
    return *order < 0 ? *v : base;
}

// Needs got to have as many lines as the input. Gross, amounts, subtotal and discount come from
// the input alone, but the taxes start from got's line amounts and discount shares, and breakdown
// entries follow got's order. The result is none on overflow, and also when a charged rate has no
// entry in got's breakdown.
inline std::optional<Expected> expected_totals(const CalcInput& in, const DocumentTotals& got) {
    const std::uint32_t dp = money::currency_decimals(in.currency);
    const Q unit = q_int(*pow10(dp));  // minor units per major unit
    Expected e;
    for (const CalcLine& line : in.lines) {
        auto q = q_of(line.quantity);
        auto p = q_of(line.unit_price);
        if (!q || !p)
            return std::nullopt;
        // Gross and amount are rounded separately from the unrounded product. 3 × 0.333 at 50
        // percent is 0.999, so gross is 100 cents, and the remaining 0.4995 rounds to 50;
        // discounting the rounded gross could give another figure.
        auto g = q_mul(*q, *p);
        if (!g)
            return std::nullopt;
        auto d = discount_q(line.discount, *g);
        if (!d)
            return std::nullopt;
        auto g_minor = q_mul(*g, unit);
        auto rest = q_sub(*g, *d);
        if (!g_minor || !rest)
            return std::nullopt;
        auto rest_minor = q_mul(*rest, unit);
        if (!rest_minor)
            return std::nullopt;
        e.gross.push_back(q_round(*g_minor));
        e.amount.push_back(q_round(*rest_minor));
        // Adds rounded amounts, so the subtotal matches the lines as they are shown.
        e.subtotal += e.amount.back();
    }
    // Back to major units, because a discount given as an amount is in them. 10497 becomes 104.97,
    // 10 percent of it is 10.497, and that rounds to 1050 cents.
    auto base = q_div(q_int(e.subtotal), unit);
    if (!base)
        return std::nullopt;
    auto y = discount_q(in.discount, *base);
    if (!y)
        return std::nullopt;
    auto y_minor = q_mul(*y, unit);
    if (!y_minor)
        return std::nullopt;
    e.discount = q_round(*y_minor);

    // Taxes, line by line, on the computed share of the document discount (the
    // allocation is checked on its own).
    const calc::RateLookup lookup(in.tax_rates);
    const bool inclusive = in.price_mode == PriceMode::inclusive;
    // Exact tax sums per breakdown entry, needed by per_document rounding at the end.
    std::vector<Q> unrounded(got.tax_breakdown.size());
    // Returns the size of the breakdown when the id is not found; charge tests for that value
    // before indexing.
    auto entry_of = [&](const std::string& id) {
        for (std::size_t i = 0; i < got.tax_breakdown.size(); ++i)
            if (got.tax_breakdown[i].tax_id == id)
                return i;
        return got.tax_breakdown.size();
    };
    e.breakdown.assign(got.tax_breakdown.size(), 0);
    e.entry_uncertain.assign(got.tax_breakdown.size(), false);
    std::vector<std::size_t> touched;
    for (std::size_t i = 0; i < in.lines.size(); ++i) {
        // Widened first so the subtraction itself cannot overflow 64 bits.
        const Int128 t = static_cast<Int128>(got.lines[i].amount) - got.lines[i].doc_discount;
        // Split because compound taxes are charged on the base plus the simple taxes, which must
        // therefore be finished first.
        std::vector<const TaxRate*> simple, compound;
        if (!in.tax_exempt)
            for (const TaxRate* r : calc::resolve_tax_ids(in.lines[i].tax_ids, lookup))
                (r->compound ? compound : simple).push_back(r);
        Q b = q_int(t);  // minor units
        if (inclusive && !(simple.empty() && compound.empty())) {
            Q s, c;
            // Rates of one kind are added before use. The sums are dereferenced directly since
            // generated rates are small and have at most two decimals.
            for (const TaxRate* r : simple)
                s = *q_add(s, *q_of(r->rate));
            for (const TaxRate* r : compound)
                c = *q_add(c, *q_of(r->rate));
            // The price already contains the taxes, so the base is the price over (1 + s/100)(1 +
            // c/100). For 4050 with 20 percent simple and 5 percent compound that is 4050 / 1.26,
            // about 3214.29.
            auto m = q_mul(*q_add(q_int(1), *q_div(s, q_int(100))),
                           *q_add(q_int(1), *q_div(c, q_int(100))));
            if (!m)
                return std::nullopt;
            // A factor of zero, as from a rate of -100 percent, cannot be divided by; the base
            // then stays at the full price.
            if (m->num != 0) {
                auto divided = q_div(b, *m);
                if (!divided)
                    return std::nullopt;
                b = *divided;
            }
        }
        Int128 line_tax = 0;
        bool line_half = false;
        touched.clear();
        Q unrounded_simple;
        Int128 rounded_simple = 0;
        // Adds one tax to the line and to its breakdown entry, and returns false when the
        // computation cannot go on. Must run for the simple rates before the compound ones, since
        // it gathers the simple taxes for their base.
        auto charge = [&](const TaxRate* r, const Q& on) -> bool {
            auto x = q_mul(on, *q_div(*q_of(r->rate), q_int(100)));
            if (!x)
                return false;
            const Int128 a = q_round(*x);
            line_tax += a;
            // Ties matter only for inclusive prices, where the tested code works on a quotient cut
            // to a finite number of digits and may land on either side of the half.
            line_half = line_half || (inclusive && q_is_half(*x));
            const std::size_t k = entry_of(r->id);
            if (k == got.tax_breakdown.size())
                return false;
            touched.push_back(k);
            auto sum = q_add(unrounded[k], *x);
            if (!sum)
                return false;
            unrounded[k] = *sum;
            // A running sum of rounded taxes, final for per_line and replaced below for
            // per_document.
            e.breakdown[k] += a;
            if (!r->compound) {
                auto u = q_add(unrounded_simple, *x);
                if (!u)
                    return false;
                unrounded_simple = *u;
                rounded_simple += a;
            }
            return true;
        };
        for (const TaxRate* r : simple)
            if (!charge(r, b))
                return std::nullopt;
        // With per_line the compound base contains the simple taxes as rounded: 3214.29 + 643.
        // With per_document it contains them unrounded: 3214.29 + 642.86.
        const Q simple_taxes =
            in.tax_rounding == TaxRounding::per_line ? q_int(rounded_simple) : unrounded_simple;
        auto compound_base = q_add(b, simple_taxes);
        if (!compound_base)
            return std::nullopt;
        for (const TaxRate* r : compound)
            if (!charge(r, *compound_base))
                return std::nullopt;
        e.tax_total.push_back(line_tax);
        e.line_uncertain.push_back(line_half);
        // One uncertain tax can shift the base of the compound taxes after it, so each entry the
        // line touched becomes uncertain.
        if (line_half)
            for (std::size_t k : touched)
                e.entry_uncertain[k] = true;
    }
    if (in.tax_rounding == TaxRounding::per_document) {
        for (std::size_t k = 0; k < unrounded.size(); ++k) {
            // Two steps: to four more decimals, then to the currency's.
            auto finer = q_mul(unrounded[k], q_int(10'000));
            // An unrounded 0.49996 becomes 4999.6 here, rounds to 5000, and 5000/10000 then rounds
            // up to 1, where a single rounding would give 0.
            if (!finer)
                return std::nullopt;
            const Int128 first = q_round(*finer);
            e.breakdown[k] = q_round(reduce(first, 10'000));
            // A tie at either of the two steps leaves the outcome open when prices are inclusive.
            if (inclusive && (q_is_half(*finer) || first % 10'000 == 5'000))
                e.entry_uncertain[k] = true;
        }
    }
    return e;
}

// ---- The properties --------------------------------------------------------

// Largest remainder, worked out apart from allocate: the truncated shares,
// then one unit each to the largest remainders, ties to the lower index.
inline std::vector<std::int64_t> expected_shares(std::int64_t total,
                                                 const std::vector<std::int64_t>& weights) {
    std::vector<std::int64_t> shares(weights.size(), 0);
    Int128 weight_sum = 0;
    for (std::int64_t w : weights)
        weight_sum += w;
    if (weights.empty())
        return shares;
    // With no positive weight there is no proportion to follow, so the first element takes
    // everything.
    if (weight_sum == 0) {
        shares[0] = total;
        return shares;
    }
    std::vector<std::pair<Int128, std::size_t>> rest;  // (−remainder, index): sorts as wanted
    Int128 left = total;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        // Widened because a weight times the total can far exceed 64 bits.
        const Int128 product = static_cast<Int128>(weights[i]) * total;
        shares[i] = static_cast<std::int64_t>(product / weight_sum);
        const Int128 r = product % weight_sum;
        rest.emplace_back(-(r < 0 ? -r : r), i);
        left -= shares[i];
    }
    std::sort(rest.begin(), rest.end());
    // For a total of 5 over three equal weights each share is 1 and 2 units are left, giving 2, 2,
    // 1. A negative total truncates toward zero and hands out -1 instead: -100 over three gives
    // -34, -33, -33.
    for (std::size_t k = 0; left != 0; ++k) {
        shares[rest[k % rest.size()].second] += left > 0 ? 1 : -1;
        left += left > 0 ? -1 : 1;
    }
    return shares;
}

// allocate: exactly the total, each share within one unit of its exact share,
// and the units left over to the largest remainders.
inline std::vector<std::string> check_allocation(std::int64_t total,
                                                 const std::vector<std::int64_t>& weights) {
    std::vector<std::string> broken;
    const auto shares = money::allocate(total, weights);
    // A wrong count ends the check at once, since the steps below index shares by weight.
    if (shares.size() != weights.size())
        return {"one share per weight"};
    Int128 sum = 0, weight_sum = 0;
    for (std::int64_t w : weights)
        weight_sum += w;
    for (std::int64_t s : shares)
        sum += s;
    if (sum != total)
        broken.push_back(fmt::format("the shares add up to {} instead of {}",
                                     static_cast<std::int64_t>(sum), total));
    // Compares products instead of dividing, so the test is exact. It is skipped when the weights
    // add up to zero, because no share is then defined by proportion.
    for (std::size_t i = 0; i < weights.size() && weight_sum != 0; ++i) {
        // |share × W − w × T| < W
        Int128 diff =
            static_cast<Int128>(shares[i]) * weight_sum - static_cast<Int128>(weights[i]) * total;
        if (diff < 0)
            diff = -diff;
        if (diff >= weight_sum)
            broken.push_back(fmt::format("share {} is {} for weight {}", i, shares[i], weights[i]));
    }
    if (shares != expected_shares(total, weights))
        broken.push_back("the units left over go to the largest remainders, lower index first");
    return broken;
}

// Tests the range of the 64-bit type, which is wider than money::MAX_AMOUNT.
inline bool fits(Int128 v) {
    return v >= INT64_MIN && v <= INT64_MAX;
}

// Every property the totals break, as readable lines; empty when all hold.
inline std::vector<std::string> check_totals(
    const CalcInput& in, const std::expected<DocumentTotals, CoreError>& result) {
    std::vector<std::string> broken;
    auto expect = [&](bool holds, std::string what) {
        if (!holds)
            broken.push_back(std::move(what));
    };
    // A refusal is acceptable only as an overflow with this exact message; there are no figures to
    // look at afterwards.
    if (!result) {
        expect(result.error().kind == CoreErrorKind::overflow &&
                   result.error().message == "Amount is too large",
               "an overflow reads \"Amount is too large\": " + result.error().message);
        return broken;
    }
    const DocumentTotals& t = *result;
    const bool inclusive = in.price_mode == PriceMode::inclusive;
    const bool per_line = in.tax_rounding == TaxRounding::per_line;
    expect(t.lines.size() == in.lines.size(), "one line of totals per line");
    // The loops below index both lists together, so a different count cannot be examined further.
    if (t.lines.size() != in.lines.size())
        return broken;

    // Summed in 128 bits, so a 64-bit figure that wrapped cannot agree with a sum that wrapped the
    // same way.
    Int128 subtotal = 0, line_discounts = 0, doc_discounts = 0, line_totals = 0, line_taxes = 0;
    for (std::size_t i = 0; i < t.lines.size(); ++i) {
        const auto& l = t.lines[i];
        const std::string at = fmt::format("line {}: ", i);
        Int128 taxes = 0;
        for (const auto& tax : l.taxes)
            taxes += tax.amount;
        expect(l.line_discount == static_cast<Int128>(l.gross) - l.amount,
               at + "line_discount = gross - amount");
        expect(taxes == l.tax_total, at + "tax_total is the sum of the line's taxes");
        expect(l.total == static_cast<Int128>(l.taxable) + l.tax_total,
               at + "total = taxable + tax_total");
        // Inclusive tax is taken out of the discounted price, exclusive tax is put on top. A
        // discounted 4050 stays the total in the first case (3214 + 836) and is the taxable amount
        // in the second (4050 + 1053 = 5103).
        if (inclusive)
            expect(l.total == static_cast<Int128>(l.amount) - l.doc_discount,
                   at + "inclusive: total = amount - doc_discount");
        else
            expect(l.taxable == static_cast<Int128>(l.amount) - l.doc_discount,
                   at + "exclusive: taxable = amount - doc_discount");
        expect(!in.tax_exempt || l.taxes.empty(), at + "tax exempt lines carry no tax");
        subtotal += l.amount;
        line_discounts += l.line_discount;
        doc_discounts += l.doc_discount;
        line_totals += l.total;
        line_taxes += l.tax_total;
    }
    expect(subtotal == t.subtotal, "subtotal is the sum of the line amounts");
    expect(line_discounts == t.line_discount_total, "line_discount_total is their sum");
    // Without lines nothing can carry a share of the discount.
    if (!t.lines.empty()) {
        expect(doc_discounts == t.discount, "the discount's shares add up to the discount");
        // Negative lines weigh nothing: with amounts -2000 and 1000 and a discount of -100, the
        // shares are 0 and -100.
        std::vector<std::int64_t> weights;
        for (const auto& l : t.lines)
            weights.push_back(std::max<std::int64_t>(l.amount, 0));
        const auto shares = expected_shares(t.discount, weights);
        for (std::size_t i = 0; i < t.lines.size(); ++i)
            expect(shares[i] == t.lines[i].doc_discount,
                   fmt::format("line {}: doc_discount {} (by largest remainder {})", i,
                               t.lines[i].doc_discount, shares[i]));
    }
    Int128 breakdown = 0;
    for (const auto& entry : t.tax_breakdown)
        breakdown += entry.amount;
    // Compared with the breakdown, not with the lines, because per_document rounding may make
    // those differ: three line taxes of 0.5 show as 1 each, yet the document has 2.
    expect(breakdown == t.tax_total, "the breakdown adds up to tax_total");
    if (inclusive) {
        expect(t.total == static_cast<Int128>(t.subtotal) - t.discount,
               "inclusive: total = subtotal - discount");
        expect(t.taxable_total == static_cast<Int128>(t.subtotal) - t.discount - t.tax_total,
               "inclusive: taxable_total = subtotal - discount - tax_total");
    } else {
        expect(t.total == static_cast<Int128>(t.subtotal) - t.discount + t.tax_total,
               "exclusive: total = subtotal - discount + tax_total");
        expect(t.taxable_total == static_cast<Int128>(t.subtotal) - t.discount,
               "exclusive: taxable_total = subtotal - discount");
    }
    // Inclusive line totals do not depend on how tax is rounded, so they add up under either
    // rounding. In the remaining case only the net parts agree: 33 - 3 equals 32 - 2.
    if (per_line || inclusive)
        expect(line_totals == t.total, "the line totals add up to the total");
    else
        expect(line_totals - line_taxes == static_cast<Int128>(t.total) - t.tax_total,
               "per document: the lines differ from the total by their taxes only");
    expect(t.exponent == money::currency_decimals(in.currency), "exponent of the currency");

    // When the exact figures are out of reach, the relations tested so far are the whole verdict.
    auto want = expected_totals(in, t);
    if (!want)
        return broken;
    for (std::size_t i = 0; i < t.lines.size(); ++i) {
        const std::string at = fmt::format("line {}: ", i);
        expect(want->gross[i] == t.lines[i].gross,
               at + fmt::format("gross {} (exact {})", t.lines[i].gross,
                                static_cast<std::int64_t>(want->gross[i])));
        expect(want->amount[i] == t.lines[i].amount, at + "amount is the exact rounding");
        // Figures that hang on an inclusive tie are not compared, since either neighbour is
        // acceptable.
        expect(want->line_uncertain[i] || want->tax_total[i] == t.lines[i].tax_total,
               at + fmt::format("tax_total {} (exact {})", t.lines[i].tax_total,
                                static_cast<std::int64_t>(want->tax_total[i])));
    }
    expect(want->discount == t.discount, "the document discount is the exact rounding");
    for (std::size_t k = 0; k < t.tax_breakdown.size(); ++k) {
        expect(
            want->entry_uncertain[k] || want->breakdown[k] == t.tax_breakdown[k].amount,
            fmt::format("breakdown {}: amount {} (exact {})", t.tax_breakdown[k].tax_id,
                        t.tax_breakdown[k].amount, static_cast<std::int64_t>(want->breakdown[k])));
    }
    return broken;
}

// An overflow must be refused: when the exact gross, amount or subtotal of a
// line does not fit a 64-bit amount, the totals must be an error.
inline std::vector<std::string> check_refused_when_too_large(
    const CalcInput& in, const std::expected<DocumentTotals, CoreError>& result) {
    // An error is what this check wants to see; whether it is the right error is judged by
    // check_totals.
    if (!result)
        return {};
    auto want = expected_totals(in, *result);
    if (!want)
        return {};
    for (std::size_t i = 0; i < in.lines.size(); ++i)
        if (!fits(want->gross[i]) || !fits(want->amount[i]))
            return {fmt::format("line {} does not fit, yet totals came out", i)};
    // Catches lines that fit one by one while their sum does not.
    if (!fits(want->subtotal))
        return {"the subtotal does not fit, yet totals came out"};
    return {};
}

}  // namespace tv_core::properties
