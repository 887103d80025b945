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

namespace commands::core {

// Active customers, or only archived ones, whose name, company, e-mail or
// phone contains the search, by name; each with its balance and invoice count.
[[nodiscard]] std::expected<tv_core::json::Written, AppError> list_customers(
    state::AppState& state, std::int64_t business_id, std::optional<std::string> search,
    std::optional<bool> archived);
// The customer with its balance figures, documents and payments.
[[nodiscard]] std::expected<nlohmann::json, AppError> get_customer(state::AppState& state,
                                                                   std::int64_t business_id,
                                                                   std::int64_t id);
[[nodiscard]] std::expected<std::int64_t, AppError> save_customer(state::AppState& state,
                                                                  std::int64_t business_id,
                                                                  std::optional<std::int64_t> id,
                                                                  CustomerInput input);
[[nodiscard]] std::expected<void, AppError> archive_customer(state::AppState& state,
                                                             std::int64_t business_id,
                                                             std::int64_t id, bool archived);
// Refused while any document names the customer.
[[nodiscard]] std::expected<void, AppError> delete_customer(state::AppState& state,
                                                            std::int64_t business_id,
                                                            std::int64_t id);

// Classifies the rows without writing (members of each row in declared order).
[[nodiscard]] std::expected<nlohmann::ordered_json, AppError> import_customers_preview(
    state::AppState& state, std::int64_t business_id, std::vector<CustomerInput> rows);
// Inserts the rows the preview finds new, all or none.
[[nodiscard]] std::expected<nlohmann::json, AppError> import_customers_commit(
    state::AppState& state, std::int64_t business_id, std::vector<CustomerInput> rows);

}  // namespace commands::core
