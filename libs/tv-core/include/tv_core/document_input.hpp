#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tv_core/decimal.hpp"
#include "tv_core/json_fields.hpp"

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

    // An object (or array) with both `kind` and `value` ("struct Discount").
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
    // Each of the three records reads an object, or an array of its members in the order of
    // its field list, below.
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

template <>
struct tv_core::json::RecordFields<tv_core::Discount> {
    using D = tv_core::Discount;
    static constexpr std::string_view name = "Discount";
    static constexpr bool may_leave_out = true;
    static constexpr std::tuple fields{
        Member{"kind", &D::kind, required},
        Member{"value", &D::value, required},
    };
};

template <>
struct tv_core::json::RecordFields<tv_core::LineDoc> {
    using L = tv_core::LineDoc;
    static constexpr std::string_view name = "LineDoc";
    static constexpr bool may_leave_out = true;
    static constexpr std::tuple fields{
        Member{"item_id", &L::item_id},
        Member{"name", &L::name},
        Member{"description", &L::description},
        Member{"quantity", &L::quantity},
        Member{"unit", &L::unit},
        Member{"unit_price", &L::unit_price},
        Member{"tax_ids", &L::tax_ids},
        Member{"discount", &L::discount},
    };
};

template <>
struct tv_core::json::RecordFields<tv_core::DocumentInput> {
    using D = tv_core::DocumentInput;
    static constexpr std::string_view name = "DocumentInput";
    static constexpr bool may_leave_out = true;
    static constexpr std::tuple fields{
        Member{"kind", &D::kind},
        Member{"customer_id", &D::customer_id},
        Member{"number", &D::number},
        Member{"reference", &D::reference},
        Member{"issue_date", &D::issue_date},
        Member{"due_date", &D::due_date},
        Member{"valid_until", &D::valid_until},
        Member{"currency", &D::currency},
        Member{"language", &D::language},
        Member{"price_mode", &D::price_mode},
        Member{"tax_rounding", &D::tax_rounding},
        Member{"tax_exempt", &D::tax_exempt},
        Member{"reverse_charge", &D::reverse_charge},
        Member{"discount", &D::discount},
        Member{"lines", &D::lines},
        Member{"notes", &D::notes},
        Member{"terms", &D::terms},
        Member{"footer", &D::footer},
        Member{"theme", &D::theme},
        Member{"status", &D::status},
        Member{"credit_for_id", &D::credit_for_id},
        Member{"recurring_profile_id", &D::recurring_profile_id},
    };
};
