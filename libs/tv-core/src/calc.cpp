/*
 * Turns priced lines, discounts and tax rates into document totals in integer minor units, with
 * exact decimals between the roundings. compute prices the lines, takes the document discount on
 * their sum and shares it out, then taxes each line while a Breakdown gathers the figures per tax.
 * That order is needed: tax_line reads the amount and the discount share the earlier steps left in
 * the line. The first error in a step ends the calculation through TV_TRY. compute_totals adds the
 * range check, and the to_json functions write the result.
 */
#include "tv_core/calc.hpp"

#include <algorithm>

#include "tv_core/money.hpp"
#include "tv_core/try.hpp"

namespace tv_core::calc {

namespace {

using Amount = std::expected<std::int64_t, CoreError>;
using Value = std::expected<Decimal, CoreError>;

using money::add;
using money::sub;

// minor(x): x rounded to dp decimals, in minor units; an overflow instead of 0 when it does not
// fit.
Amount minor(const Decimal& x, std::uint32_t dp) {
    return money::to_minor_units_checked(x, dp);
}

// major(n): the exact decimal n × 10^-dp.
Value major(std::int64_t n, std::uint32_t dp) {
    // The value is widened before its sign is dropped, because the lowest 64-bit number has no
    // positive counterpart in 64 bits. With dp 2, -1234 becomes magnitude 1234 and a minus sign,
    // so -12.34.
    const auto magnitude =
        n < 0 ? static_cast<UInt128>(-static_cast<Int128>(n)) : static_cast<UInt128>(n);
    return Decimal::from_parts(magnitude, dp, n < 0);
}

const Decimal HUNDRED = Decimal::from_i64(100);
const Decimal ONE = Decimal::from_i64(1);

// The rate is in percent: 200 at 7.5 is 1500 / 100 = 15. A product too large for a Decimal is an
// error even where the quotient would fit.
Value percent_of(const Decimal& base, const Decimal& rate) {
    const Decimal product = TV_TRY(base.checked_mul(rate));
    return product.checked_div(HUNDRED);
}

// One rate's tax on one line, kept in both forms because the two rounding modes sum different
// ones. The pointer leads into the input's rate list, which must outlive it.
struct AppliedTax {
    const TaxRate* rate;
    Decimal unrounded;
    std::int64_t amount;
};

// What one tax has gathered over the lines so far. tax_id only views the id held in the rate list,
// so that list must stay in place while the breakdown is in use.
struct Accumulator {
    std::string_view tax_id;
    std::int64_t base = 0;
    Decimal unrounded;
    std::int64_t rounded = 0;
};

class Breakdown {
  public:
    // Finds the tax's sums or starts them at zero, so the breakdown lists taxes in the order in
    // which lines first use them. A later call that adds a tax may move the vector's storage, so
    // use the reference before asking for another.
    Accumulator& of(std::string_view id) {
        for (auto& acc : accumulators_)
            if (acc.tax_id == id)
                return acc;
        return accumulators_.emplace_back(Accumulator{id, 0, Decimal{}, 0});
    }
    const std::vector<Accumulator>& accumulators() const { return accumulators_; }

  private:
    // A document names few distinct taxes, so a linear search beats hashing.
    std::vector<Accumulator> accumulators_;
};

// Steps 1-3 of a line: gross and amount after the line's own discount, each rounded once.
std::expected<void, CoreError> price_line(const CalcLine& line, std::uint32_t dp, LineTotals& out) {
    const Decimal g = TV_TRY(line.quantity.checked_mul(line.unit_price));
    const Decimal d = TV_TRY(line_discount(line.discount, g));
    out.gross = TV_TRY(minor(g, dp));
    out.amount = TV_TRY(minor(TV_TRY(g.checked_sub(d)), dp));
    // Taken as the difference of the two rounded figures, so gross less discount is exactly the
    // amount. With two decimals, a gross of 10.004 and a discount of 0.006 round to 1000 and, for
    // 9.998, 1000 again; the discount shown is 0, though 0.006 alone would round to 1.
    out.line_discount = TV_TRY(sub(out.gross, out.amount));
    return {};
}

// The taxes of one line after its share of the document discount.
// Buffers reused from line to line, so a long document does not allocate per line.
struct Scratch {
    std::vector<const TaxRate*> resolved, simple, compound;
    std::vector<AppliedTax> applied;
};

// Keeps the order of the ids, takes a repeated id once so that no tax is charged twice, and drops
// ids without a rate. The ids a, x, a with only a known give one pointer.
void resolve_into(const std::vector<std::string>& tax_ids, const RateLookup& rates,
                  std::vector<const TaxRate*>& out) {
    out.clear();
    for (std::size_t i = 0; i < tax_ids.size(); ++i) {
        bool repeated = false;
        for (std::size_t j = 0; j < i && !repeated; ++j)
            repeated = tax_ids[j] == tax_ids[i];
        if (repeated)
            continue;
        if (const TaxRate* rate = rates.find(tax_ids[i]))
            out.push_back(rate);
    }
}

// The short letters follow the calculation's own notation: t the line's taxable
// amount, b its tax base, s and c the sums of its simple and compound rates, m
// the factor (1 + s/100)(1 + c/100) an inclusive price is divided by, x a
// rate's unrounded tax and a that tax in minor units.
std::expected<void, CoreError> tax_line(const CalcLine& line, const CalcInput& input,
                                        const RateLookup& lookup, std::uint32_t dp,
                                        Breakdown& breakdown, Scratch& scratch, LineTotals& out) {
    std::int64_t t = TV_TRY(sub(out.amount, out.doc_discount));
    auto& simple = scratch.simple;
    auto& compound = scratch.compound;
    simple.clear();
    compound.clear();
    // An exempt document leaves both lists empty, so no tax is charged and an inclusive price is
    // not divided below.
    if (!input.tax_exempt) {
        resolve_into(line.tax_ids, lookup, scratch.resolved);
        for (const TaxRate* rate : scratch.resolved)
            (rate->compound ? compound : simple).push_back(rate);
    }

    Decimal b = TV_TRY(major(t, dp));
    // Takes the taxes back out of an inclusive price. With a simple and a compound rate of 10
    // each, m is 1.1 × 1.1 = 1.21, so 121.00 gives a base of 100.00; the taxes are then 10.00 and,
    // on 110.00, 11.00.
    if (input.price_mode == PriceMode::inclusive && !(simple.empty() && compound.empty())) {
        Decimal s, c;
        for (const TaxRate* r : simple)
            s = TV_TRY(s.checked_add(r->rate));
        for (const TaxRate* r : compound)
            c = TV_TRY(c.checked_add(r->rate));
        const Decimal one_plus_s = TV_TRY(ONE.checked_add(TV_TRY(s.checked_div(HUNDRED))));
        const Decimal one_plus_c = TV_TRY(ONE.checked_add(TV_TRY(c.checked_div(HUNDRED))));
        const Decimal m = TV_TRY(one_plus_s.checked_mul(one_plus_c));
        // Rates whose factors multiply to zero leave the base undivided.
        if (!m.is_zero())
            b = TV_TRY(b.checked_div(m));
    }

    auto& applied = scratch.applied;
    applied.clear();
    Decimal unrounded_simple, rounded_simple;
    std::int64_t simple_amounts = 0;
    for (const TaxRate* r : simple) {
        const Decimal x = TV_TRY(percent_of(b, r->rate));
        // Both the exact and the rounded tax are summed, since the compound base below needs one
        // or the other. simple_amounts keeps the rounded sum in minor units for the breakdown.
        const std::int64_t a = TV_TRY(minor(x, dp));
        unrounded_simple = TV_TRY(unrounded_simple.checked_add(x));
        rounded_simple = TV_TRY(rounded_simple.checked_add(TV_TRY(major(a, dp))));
        simple_amounts = TV_TRY(add(simple_amounts, a));
        applied.push_back({r, x, a});
    }
    // A compound tax is charged on the base plus the simple taxes, never on another compound.
    const Decimal& simple_taxes =
        input.tax_rounding == TaxRounding::per_line ? rounded_simple : unrounded_simple;
    // The rounding mode decides which simple taxes are included: 5% of 10.03 is 0.5015, so the
    // compound base is 10.53 when rounding per line and 10.5315 when rounding per document.
    const Decimal compound_base = TV_TRY(b.checked_add(simple_taxes));
    for (const TaxRate* r : compound) {
        const Decimal x = TV_TRY(percent_of(compound_base, r->rate));
        applied.push_back({r, x, TV_TRY(minor(x, dp))});
    }

    out.tax_total = 0;
    for (const AppliedTax& tax : applied)
        out.tax_total = TV_TRY(add(out.tax_total, tax.amount));
    // Subtracting the rounded taxes, rather than rounding b, keeps the price the customer pays
    // unchanged. For 10.00 including 7%, the tax of 0.6542 rounds to 65, the taxable part is 1000
    // - 65 = 935, and the total is 1000 again.
    if (input.price_mode == PriceMode::inclusive)
        t = TV_TRY(sub(t, out.tax_total));
    out.taxable = t;
    out.total = TV_TRY(add(t, out.tax_total));

    out.taxes.clear();
    out.taxes.reserve(applied.size());
    for (const AppliedTax& tax : applied) {
        out.taxes.push_back(LineTax{tax.rate->id, tax.amount});
        Accumulator& acc = breakdown.of(tax.rate->id);
        // The base reported for a compound tax includes the simple taxes in their rounded form,
        // whatever the rounding mode: 10000 taxable with 1000 of simple tax gives 11000.
        const std::int64_t base = tax.rate->compound ? TV_TRY(add(t, simple_amounts)) : t;
        acc.base = TV_TRY(add(acc.base, base));
        acc.unrounded = TV_TRY(acc.unrounded.checked_add(tax.unrounded));
        acc.rounded = TV_TRY(add(acc.rounded, tax.amount));
    }
    return {};
}

std::expected<DocumentTotals, CoreError> compute(const CalcInput& input) {
    const std::uint32_t dp = money::currency_decimals(input.currency);
    const RateLookup lookup(input.tax_rates);

    DocumentTotals totals;
    totals.currency = input.currency;
    totals.exponent = dp;
    totals.tax_inclusive = input.price_mode == PriceMode::inclusive;
    totals.lines.resize(input.lines.size());

    for (std::size_t i = 0; i < input.lines.size(); ++i) {
        TV_TRY(price_line(input.lines[i], dp, totals.lines[i]));
        totals.subtotal = TV_TRY(add(totals.subtotal, totals.lines[i].amount));
        totals.line_discount_total =
            TV_TRY(add(totals.line_discount_total, totals.lines[i].line_discount));
    }

    // The document discount is taken on the subtotal after line discounts and rounded once.
    const Decimal y = TV_TRY(line_discount(input.discount, TV_TRY(major(totals.subtotal, dp))));
    // The discount comes from the same function as a line's, with the subtotal as its base, so its
    // limits hold for the whole document too.
    totals.discount = TV_TRY(minor(y, dp));
    if (!totals.lines.empty()) {
        std::vector<std::int64_t> weights;
        weights.reserve(totals.lines.size());
        // Lines below zero get weight 0, so amounts of 3000 and -500 are weighted 3000 and 0. The
        // negative line still lowers the subtotal the discount was taken on.
        for (const LineTotals& line : totals.lines)
            weights.push_back(std::max<std::int64_t>(line.amount, 0));
        const std::vector<std::int64_t> shares = money::allocate(totals.discount, weights);
        for (std::size_t i = 0; i < shares.size(); ++i)
            totals.lines[i].doc_discount = shares[i];
    }

    // Taxes need a second pass over the lines, because a line's discount share is known only once
    // the subtotal of all lines is.
    Breakdown breakdown;
    Scratch scratch;
    for (std::size_t i = 0; i < input.lines.size(); ++i)
        TV_TRY(tax_line(input.lines[i], input, lookup, dp, breakdown, scratch, totals.lines[i]));

    for (const Accumulator& acc : breakdown.accumulators()) {
        // This lookup finds a rate each time, since the breakdown holds only ids of rates that
        // came from the same lookup.
        const TaxRate* rate = lookup.find(acc.tax_id);
        // Per line, the tax is the sum of amounts already rounded; per document, the exact sum is
        // rounded once. Three lines with 0.004 of tax each give 0 the first way and 0.012, so 1,
        // the second. The document's tax can therefore differ from the sum of its lines'
        // tax_total.
        std::int64_t amount = acc.rounded;
        if (input.tax_rounding == TaxRounding::per_document) {
            // Two steps on purpose: 0.0049996 becomes 0.005000 and then 0.01.
            amount = TV_TRY(minor(acc.unrounded.round_dp(dp + 4).round_dp(dp), dp));
        }
        totals.tax_breakdown.push_back(
            TaxBreakdownEntry{rate->id, rate->name, rate->rate, rate->compound, acc.base, amount});
        totals.tax_total = TV_TRY(add(totals.tax_total, amount));
    }

    const std::int64_t after_discount = TV_TRY(sub(totals.subtotal, totals.discount));
    // An inclusive total already contains the tax, so the taxable part is what remains. With 12100
    // after the discount and 2100 of tax, inclusive gives 10000 taxable and a total of 12100;
    // otherwise 12100 is taxable and the total is 14200.
    if (totals.tax_inclusive) {
        totals.taxable_total = TV_TRY(sub(after_discount, totals.tax_total));
        totals.total = after_discount;
    } else {
        totals.taxable_total = after_discount;
        totals.total = TV_TRY(add(after_discount, totals.tax_total));
    }
    return totals;
}

}  // namespace

// Holds pointers to the caller's rates, so the vector must outlive the lookup and must not be
// resized meanwhile. When two rates share an id, the later one is found.
RateLookup::RateLookup(const std::vector<TaxRate>& rates) {
    for (const TaxRate& rate : rates)
        by_id_[rate.id] = &rate;
}

// An unknown id gives nullptr, which resolve_into takes as a reason to leave the tax out.
const TaxRate* RateLookup::find(std::string_view id) const {
    const auto it = by_id_.find(id);
    return it == by_id_.end() ? nullptr : it->second;
}

std::vector<const TaxRate*> resolve_tax_ids(const std::vector<std::string>& tax_ids,
                                            const RateLookup& rates) {
    std::vector<const TaxRate*> out;
    resolve_into(tax_ids, rates, out);
    return out;
}

std::expected<Decimal, CoreError> line_discount(const std::optional<Discount>& discount,
                                                const Decimal& base) {
    if (!discount)
        return Decimal{};
    Decimal v;
    // A negative fixed discount counts as none, and a percentage is held between 0 and 100, so
    // neither can act as a surcharge on a positive base.
    if (discount->kind == DiscountKind::amount) {
        v = discount->value.is_negative() ? Decimal{} : discount->value;
    } else {
        const Decimal p = std::clamp(discount->value, Decimal{}, HUNDRED);
        v = TV_TRY(percent_of(base, p));
    }
    // A discount on a positive base stops at the base: 80.00 off 50.00 takes 50.00. On a negative
    // base a percentage is negative as well, so 10% of -50.00 is -5.00 and the line shrinks toward
    // zero.
    if (base.is_negative())
        return std::max(v, base);
    return std::min(v, base);
}

// Every figure the totals answer lies within money::MAX_AMOUNT, which the page reads exactly.
std::expected<void, CoreError> check_figures(const DocumentTotals& totals) {
    const auto check = money::check_amount;
    for (const LineTotals& line : totals.lines) {
        for (const std::int64_t figure :
             {line.gross, line.line_discount, line.amount, line.doc_discount, line.taxable,
              line.tax_total, line.total})
            TV_TRY(check(figure));
        for (const LineTax& tax : line.taxes)
            TV_TRY(check(tax.amount));
    }
    for (const TaxBreakdownEntry& entry : totals.tax_breakdown) {
        TV_TRY(check(entry.base));
        TV_TRY(check(entry.amount));
    }
    for (const std::int64_t figure : {totals.subtotal, totals.line_discount_total, totals.discount,
                                      totals.taxable_total, totals.tax_total, totals.total})
        TV_TRY(check(figure));
    return {};
}

std::expected<DocumentTotals, CoreError> compute_totals(const CalcInput& input) {
    // An overflow inside compute is replaced by the common text below, while its errors of other
    // kinds pass through unchanged. An error from check_figures returns at once, as it is.
    auto totals = compute(input);
    if (totals)
        TV_TRY(check_figures(*totals));
    // Callers show one text for every figure that does not fit.
    if (!totals && totals.error().kind == CoreErrorKind::overflow)
        return std::unexpected(amount_too_large());
    return totals;
}

nlohmann::ordered_json to_json(const TaxBreakdownEntry& entry) {
    nlohmann::ordered_json j;
    j["tax_id"] = entry.tax_id;
    j["name"] = entry.name;
    // The rate is written as text, which keeps its decimal digits exactly; base and amount are
    // integers in minor units.
    j["rate"] = entry.rate.to_string();
    j["compound"] = entry.compound;
    j["base"] = entry.base;
    j["amount"] = entry.amount;
    return j;
}

nlohmann::ordered_json to_json(const std::vector<TaxBreakdownEntry>& entries) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const TaxBreakdownEntry& entry : entries)
        array.push_back(to_json(entry));
    return array;
}

void TaxBreakdownEntry::serialize(const std::vector<TaxBreakdownEntry>& entries,
                                  nlohmann::ordered_json& object) {
    object["tax_breakdown"] = to_json(entries);
}

nlohmann::ordered_json to_json(const DocumentTotals& totals) {
    nlohmann::ordered_json j;
    j["currency"] = totals.currency;
    // The number of decimals a reader needs to show the integers that follow: with exponent 2,
    // 1234 is 12.34.
    j["exponent"] = totals.exponent;
    j["tax_inclusive"] = totals.tax_inclusive;
    nlohmann::ordered_json lines = nlohmann::ordered_json::array();
    for (const LineTotals& line : totals.lines) {
        nlohmann::ordered_json l;
        l["gross"] = line.gross;
        l["line_discount"] = line.line_discount;
        l["amount"] = line.amount;
        l["doc_discount"] = line.doc_discount;
        l["taxable"] = line.taxable;
        nlohmann::ordered_json taxes = nlohmann::ordered_json::array();
        for (const LineTax& tax : line.taxes) {
            nlohmann::ordered_json t;
            t["tax_id"] = tax.tax_id;
            t["amount"] = tax.amount;
            taxes.push_back(std::move(t));
        }
        l["taxes"] = std::move(taxes);
        l["tax_total"] = line.tax_total;
        l["total"] = line.total;
        lines.push_back(std::move(l));
    }
    j["lines"] = std::move(lines);
    j["subtotal"] = totals.subtotal;
    j["line_discount_total"] = totals.line_discount_total;
    j["discount"] = totals.discount;
    j["taxable_total"] = totals.taxable_total;
    // An ordered_json object keeps its keys in the order they were added, so this call's place
    // puts tax_breakdown between taxable_total and tax_total.
    TaxBreakdownEntry::serialize(totals.tax_breakdown, j);
    j["tax_total"] = totals.tax_total;
    j["total"] = totals.total;
    return j;
}

}  // namespace tv_core::calc
