#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tv_core/business_input.hpp"
#include "tv_db/connection.hpp"
#include "tv_db/error.hpp"
#include "tv_db/rows.hpp"
#include "tv_db/tax_rates.hpp"

// Reading, creating and changing a business.
namespace tv_db::businesses {

// The business row, archived or not; "not found" when there is none.
[[nodiscard]] std::expected<nlohmann::json, DbError> get(Connection& conn,
                                                         std::int64_t business_id);

// The active businesses in ascending id order.
[[nodiscard]] std::expected<JsonRows, DbError> list(Connection& conn);

// Sets archived_at to now (again, when already archived); "not found" when no
// business has the id.
[[nodiscard]] std::expected<void, DbError> set_archived(Connection& conn, std::int64_t business_id);

// Stores the logo path, or NULL when absent; "not found" when no business has
// the id.
[[nodiscard]] std::expected<void, DbError> set_logo_path(Connection& conn, std::int64_t business_id,
                                                         const std::optional<std::string>& path);

// The columns the business commands work out rather than take from the input
// as typed (the preset's label, the locale's date format, the defaults of a
// new business); none binds NULL.
struct Derived {
    std::optional<std::string> tax_id_label;
    std::optional<std::string> date_format;
    std::optional<std::int64_t> payment_terms_days;
    std::optional<std::int64_t> quote_validity_days;
    std::optional<std::string> price_mode;
    std::optional<std::string> tax_rounding;
};

// What a new business starts with besides its row.
struct Starter {
    // Added in this order through the tax-rate store, `sort` counted from 0.
    std::span<const tax_rates::TaxInput> taxes;
    std::span<const std::string_view> expense_categories;
};

// Creates the business (name trimmed and required, optional texts cleaned,
// extra_ids as JSON text, currency upper-cased) with its starting tax rates and
// expense categories, logs it, and makes it the active business when no valid
// choice is stored or no other business was active; all in one transaction of
// its own, so a failure leaves nothing behind. Returns the new id.
[[nodiscard]] std::expected<std::int64_t, DbError> create(Connection& conn,
                                                          const tv_core::BusinessInput& input,
                                                          const Derived& derived,
                                                          const Starter& starter);

// Overwrites the business's columns from the input as create cleans them; the
// derived columns that are none keep their stored value; "not found" when no
// business has the id.
[[nodiscard]] std::expected<void, DbError> update(Connection& conn, std::int64_t business_id,
                                                  const tv_core::BusinessInput& input,
                                                  const Derived& derived);

// Where the interface keeps the active business (application-wide).
inline constexpr std::string_view ACTIVE_BUSINESS_KEY = "active_business_id";

}  // namespace tv_db::businesses
