#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tv_core/json_fields.hpp"

namespace tv_core {

// A business's details and defaults as entered; members match the columns of the same names.
// The reader checks JSON types only: every member may be left out, unknown members are ignored,
// and only the optional members accept null.
struct BusinessInput {
    std::string name;
    std::optional<std::string> legal_name;
    std::optional<std::string> email;
    std::optional<std::string> phone;
    std::optional<std::string> website;
    std::optional<std::string> address_line1;
    std::optional<std::string> address_line2;
    std::optional<std::string> city;
    std::optional<std::string> region;
    std::optional<std::string> postal_code;
    std::optional<std::string> country;
    std::optional<std::string> tax_id_label;
    std::optional<std::string> tax_id;
    std::vector<json::Json> extra_ids;  // elements taken over unchanged
    std::string currency;
    std::string locale;
    std::optional<std::string> date_format;
    std::optional<std::int64_t> payment_terms_days;
    std::optional<std::int64_t> quote_validity_days;
    std::optional<std::string> price_mode;    // any text
    std::optional<std::string> tax_rounding;  // any text
    std::optional<std::string> logo_path;
    std::optional<std::string> payment_details;
    std::optional<std::string> default_notes;
    std::optional<std::string> default_terms;
    std::optional<std::string> default_footer;

    // An object, or an array of the members in the order of its field list, below
    // ("struct BusinessInput").
    [[nodiscard]] static json::Result<BusinessInput> from_value(const json::Json& value);
    bool operator==(const BusinessInput&) const = default;
};

}  // namespace tv_core

template <>
struct tv_core::json::RecordFields<tv_core::BusinessInput> {
    using B = tv_core::BusinessInput;
    static constexpr std::string_view name = "BusinessInput";
    static constexpr bool may_leave_out = true;
    static constexpr std::tuple fields{
        Member{"name", &B::name},
        Member{"legal_name", &B::legal_name},
        Member{"email", &B::email},
        Member{"phone", &B::phone},
        Member{"website", &B::website},
        Member{"address_line1", &B::address_line1},
        Member{"address_line2", &B::address_line2},
        Member{"city", &B::city},
        Member{"region", &B::region},
        Member{"postal_code", &B::postal_code},
        Member{"country", &B::country},
        Member{"tax_id_label", &B::tax_id_label},
        Member{"tax_id", &B::tax_id},
        Member{"extra_ids", &B::extra_ids},
        Member{"currency", &B::currency},
        Member{"locale", &B::locale},
        Member{"date_format", &B::date_format},
        Member{"payment_terms_days", &B::payment_terms_days},
        Member{"quote_validity_days", &B::quote_validity_days},
        Member{"price_mode", &B::price_mode},
        Member{"tax_rounding", &B::tax_rounding},
        Member{"logo_path", &B::logo_path},
        Member{"payment_details", &B::payment_details},
        Member{"default_notes", &B::default_notes},
        Member{"default_terms", &B::default_terms},
        Member{"default_footer", &B::default_footer},
    };
};
