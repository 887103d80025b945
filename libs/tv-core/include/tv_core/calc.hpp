#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "tv_core/decimal.hpp"
#include "tv_core/document_input.hpp"
#include "tv_core/error.hpp"

// The totals of a document: lines, discounts and tax rates turned into money amounts (minor units
// of the document's currency). Pure: the same input always gives the same totals.
namespace tv_core::calc {

struct CalcLine {
    std::vector<std::string> tax_ids;
    Decimal quantity;
    Decimal unit_price;  // major units of the currency
    std::optional<Discount> discount;
};

struct TaxRate {
    std::string id;  // compared byte for byte with the lines' tax ids
    std::string name;
    Decimal rate;  // a percentage: 20 is 20 %
    bool compound = false;
};

struct CalcInput {
    std::string currency;  // any case; a code not in the table has 2 decimals
    std::vector<CalcLine> lines;
    std::vector<TaxRate> tax_rates;
    std::optional<Discount> discount;
    PriceMode price_mode = PriceMode::exclusive;
    TaxRounding tax_rounding = TaxRounding::per_line;
    bool tax_exempt = false;  // also set for reverse charge: no line carries any tax
};

struct LineTax {
    std::string tax_id;
    std::int64_t amount = 0;
    bool operator==(const LineTax&) const = default;
};

struct LineTotals {
    std::int64_t gross = 0;          // quantity × unit price
    std::int64_t line_discount = 0;  // gross − amount
    std::int64_t amount = 0;         // after the line's own discount
    std::int64_t doc_discount = 0;   // the line's share of the document discount
    std::int64_t taxable = 0;
    std::vector<LineTax> taxes;  // simple taxes first, then compound ones
    std::int64_t tax_total = 0;
    std::int64_t total = 0;  // taxable + tax_total
    bool operator==(const LineTotals&) const = default;
};

struct TaxBreakdownEntry {
    std::string tax_id;
    std::string name;
    Decimal rate;
    bool compound = false;
    std::int64_t base = 0;
    std::int64_t amount = 0;

    // Writes the member "tax_breakdown" (an array of entries) into `object`, after its members.
    static void serialize(const std::vector<TaxBreakdownEntry>& entries,
                          nlohmann::ordered_json& object);
    bool operator==(const TaxBreakdownEntry&) const = default;
};

// One entry as JSON: {"tax_id","name","rate" (decimal text, scale kept),"compound","base",
// "amount"}, in that order.
nlohmann::ordered_json to_json(const TaxBreakdownEntry& entry);
// The entries as a JSON array, in breakdown order (also how a document's breakdown is stored).
nlohmann::ordered_json to_json(const std::vector<TaxBreakdownEntry>& entries);

struct DocumentTotals {
    std::string currency;  // the input's text, unchanged
    std::uint32_t exponent = 2;
    bool tax_inclusive = false;
    std::vector<LineTotals> lines;
    std::int64_t subtotal = 0;  // sum of the lines' amount
    std::int64_t line_discount_total = 0;
    std::int64_t discount = 0;  // the document discount
    std::int64_t taxable_total = 0;
    std::vector<TaxBreakdownEntry> tax_breakdown;  // one per tax used, in order of first use
    std::int64_t tax_total = 0;
    std::int64_t total = 0;
    bool operator==(const DocumentTotals&) const = default;
};

// The totals as the totals command answers: members in declared order, lines with their taxes.
nlohmann::ordered_json to_json(const DocumentTotals& totals);

// The tax rates by id; when two rates share an id, the later one wins.
class RateLookup {
  public:
    explicit RateLookup(const std::vector<TaxRate>& rates);
    const TaxRate* find(std::string_view id) const;

  private:
    std::unordered_map<std::string_view, const TaxRate*> by_id_;
};

// The line's rates in the order of its ids, each id once; ids that name no rate are skipped.
std::vector<const TaxRate*> resolve_tax_ids(const std::vector<std::string>& tax_ids,
                                            const RateLookup& rates);

// The unrounded discount on `base`: none is 0; an amount (negative counts as 0) or a percentage
// (clamped to 0..100) of the base, never beyond the base on its side of zero.
[[nodiscard]] std::expected<Decimal, CoreError> line_discount(
    const std::optional<Discount>& discount, const Decimal& base);

// Every rounding is half away from zero. A figure that does not fit (a decimal beyond 96 bits or
// an amount beyond money::MAX_AMOUNT) fails with CoreErrorKind::overflow, message
// "Amount is too large", rather than giving a wrong total.
[[nodiscard]] std::expected<DocumentTotals, CoreError> compute_totals(const CalcInput& input);

}  // namespace tv_core::calc
