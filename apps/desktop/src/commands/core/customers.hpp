#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tv_app/app_error.hpp"
#include "tv_app/commands/core/records.hpp"
#include "tv_app/state.hpp"
#include "tv_core/json_text.hpp"
#include "tv_db/read_rows.hpp"

namespace commands::core {

// The customer with its balance figures, documents and payments.
[[nodiscard]] std::expected<tv_core::json::Written, AppError> get_customer(state::AppState& state,
                                                                           std::int64_t business_id,
                                                                           std::int64_t id);
inline constexpr tv_db::AddedMember CUSTOMER_DETAIL_ADDS[] = {
    {"documents", tv_db::row_list("CustomerDocumentRow")},
    {"payments", tv_db::row_list("CustomerPaymentRow")},
};
inline constexpr tv_db::ReadRow CUSTOMER_DETAIL{
    "CustomerDetail", "CustomerTotals", {}, CUSTOMER_DETAIL_ADDS};
[[nodiscard]] std::expected<std::int64_t, AppError> save_customer(state::AppState& state,
                                                                  std::int64_t business_id,
                                                                  std::optional<std::int64_t> id,
                                                                  CustomerInput input);

// Classifies the rows without writing (members of each row in declared order).
[[nodiscard]] std::expected<nlohmann::ordered_json, AppError> import_customers_preview(
    state::AppState& state, std::int64_t business_id, std::vector<CustomerInput> rows);
// Inserts the rows the preview finds new, all or none.
[[nodiscard]] std::expected<nlohmann::json, AppError> import_customers_commit(
    state::AppState& state, std::int64_t business_id, std::vector<CustomerInput> rows);

}  // namespace commands::core
