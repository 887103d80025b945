#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "tv_core/decimal.hpp"
#include "tv_core/error.hpp"
#include "tv_pdf/data/context.hpp"

// The pieces that recur in the data objects of documents and statements, and
// the formatters of their figures. Members of the rows count only when they
// are texts that are not blank; those are used trimmed.
namespace tv_pdf::data {

// The trimmed text of the member `prefix` + `key`, or none.
[[nodiscard]] std::optional<std::string> field_text(const nlohmann::json& object,
                                                    std::string_view prefix, std::string_view key);

// At most four lines: line 1, line 2, the city line (postal code first in the
// countries that write it so) and the country's name. The home country (the
// business's own) hides a matching country line and stands in for a missing
// country when choosing the layout.
[[nodiscard]] std::vector<std::string> address_lines(const nlohmann::json& object,
                                                     std::string_view prefix,
                                                     std::optional<std::string_view> home_country);

// Who issues the document: `name`, `lines`, `contact`, `ids`.
[[nodiscard]] nlohmann::json business_block(const nlohmann::json& business);

// Who it is addressed to: `heading`, `name`, `lines`, `contact`, `ids`.
[[nodiscard]] nlohmann::json bill_to_block(const nlohmann::json& customer,
                                           const nlohmann::json& labels,
                                           std::optional<std::string_view> home_country);

// One totals row (`label`, `value`, `strong` false) per breakdown entry whose
// amount or rate is not zero, in their order.
[[nodiscard]] nlohmann::json totals_rows(const nlohmann::json& breakdown, bool inclusive,
                                         const RenderContext& ctx);

// `text` and `color` for overdue, draft, paid and void; null for any other status.
[[nodiscard]] nlohmann::json status_stamp(std::string_view status, const nlohmann::json& labels);

// "VAT (20%)"; a name that holds a percent sign already is used unchanged.
[[nodiscard]] std::string tax_label(std::string_view name, std::string_view rate);

// 7.50 → "7.5", 20.000 → "20"; text that does not parse is returned unchanged.
[[nodiscard]] std::string plain_decimal(std::string_view text);

// A unit price in the context's currency: up to 4 decimals, at least the
// currency's own, grouped, with the symbol; a minus sign leads the whole text.
[[nodiscard]] std::string price_text(const RenderContext& ctx, std::string_view text);

// Plain decimal text, else scientific notation (1.5e2 is 150).
[[nodiscard]] std::expected<tv_core::Decimal, tv_core::CoreError> decimal_from_text(
    std::string_view text);

}  // namespace tv_pdf::data
