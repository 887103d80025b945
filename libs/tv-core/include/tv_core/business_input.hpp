#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tv_core/json_reader.hpp"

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

    // An object, or an array of the members in this order ("struct BusinessInput").
    [[nodiscard]] static json::Result<BusinessInput> from_value(const json::Json& value);
    bool operator==(const BusinessInput&) const = default;
};

}  // namespace tv_core
