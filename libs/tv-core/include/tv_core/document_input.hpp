#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tv_core/decimal.hpp"
#include "tv_core/json_reader.hpp"

// A quote, invoice or credit note as the user enters it: the `input` of the totals and save
// commands and the template of a recurring profile. The readers check JSON types only; what the
// values mean (kinds, dates, decimal texts of lines) is decided by the save and the totals.
namespace tv_core {

enum class DiscountKind { percent, amount };
enum class PriceMode { exclusive, inclusive };
enum class TaxRounding { per_line, per_document };

std::string_view to_string(DiscountKind kind);
std::string_view to_string(PriceMode mode);
std::string_view to_string(TaxRounding rounding);

// A percentage for `percent`, an amount in major units of the document's currency for `amount`.
struct Discount {
    DiscountKind kind = DiscountKind::percent;
    Decimal value;

    // An object with both `kind` and `value` ("struct Discount").
    [[nodiscard]] static json::Result<Discount> from_value(const json::Json& value);
    bool operator==(const Discount&) const = default;
};

struct LineDoc {
    std::optional<std::int64_t> item_id;
    std::string name;
    std::optional<std::string> description;
    std::string quantity;  // decimal text, parsed when the document is totalled or saved
    std::optional<std::string> unit;
    std::string unit_price;  // decimal text
    std::vector<std::string> tax_ids;
    std::optional<Discount> discount;

    [[nodiscard]] static json::Result<LineDoc> from_value(const json::Json& value);
    bool operator==(const LineDoc&) const = default;
};

struct DocumentInput {
    std::string kind;
    std::int64_t customer_id = 0;
    std::optional<std::string> number;
    std::optional<std::string> reference;
    std::string issue_date;
    std::optional<std::string> due_date;
    std::optional<std::string> valid_until;
    std::string currency;
    std::optional<std::string> language;
    std::optional<PriceMode> price_mode;      // none: the business's setting
    std::optional<TaxRounding> tax_rounding;  // none: the business's setting
    bool tax_exempt = false;
    bool reverse_charge = false;
    std::optional<Discount> discount;
    std::vector<LineDoc> lines;
    std::optional<std::string> notes;
    std::optional<std::string> terms;
    std::optional<std::string> footer;
    std::optional<std::string> theme;
    std::optional<std::string> status;
    std::optional<std::int64_t> credit_for_id;
    std::optional<std::int64_t> recurring_profile_id;

    // Missing keys take the defaults above; null is accepted only for the optional members.
    [[nodiscard]] static json::Result<DocumentInput> from_value(const json::Json& value);
    bool operator==(const DocumentInput&) const = default;
};

}  // namespace tv_core

namespace tv_core::json {
template <>
struct EnumVariants<DiscountKind> {
    static constexpr std::array<Variant<DiscountKind>, 2> variants{
        {{"percent", DiscountKind::percent}, {"amount", DiscountKind::amount}}};
};
template <>
struct EnumVariants<PriceMode> {
    static constexpr std::array<Variant<PriceMode>, 2> variants{
        {{"exclusive", PriceMode::exclusive}, {"inclusive", PriceMode::inclusive}}};
};
template <>
struct EnumVariants<TaxRounding> {
    static constexpr std::array<Variant<TaxRounding>, 2> variants{
        {{"per_line", TaxRounding::per_line}, {"per_document", TaxRounding::per_document}}};
};
}  // namespace tv_core::json
