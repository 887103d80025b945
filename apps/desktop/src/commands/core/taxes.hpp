#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tv_app/app_error.hpp"
#include "tv_app/commands/core/records.hpp"
#include "tv_app/state.hpp"

namespace commands::core {

[[nodiscard]] std::expected<nlohmann::json, AppError> list_taxes(
    state::AppState& state, std::int64_t business_id, std::optional<bool> include_archived);
// Creates the rate, or changes the business's rate `id` ("not found" when it
// has none). A default rate takes the flag from the others in the same
// transaction, so a failed save never leaves the business without its default.
[[nodiscard]] std::expected<std::int64_t, AppError> save_tax(state::AppState& state,
                                                             std::int64_t business_id,
                                                             std::optional<std::int64_t> id,
                                                             TaxInput input);
[[nodiscard]] std::expected<void, AppError> archive_tax(state::AppState& state,
                                                        std::int64_t business_id, std::int64_t id);
// Adds the country's preset rates whose names (case folded) no active rate
// has; returns how many were added.
[[nodiscard]] std::expected<std::int64_t, AppError> apply_tax_preset(state::AppState& state,
                                                                     std::int64_t business_id,
                                                                     std::string country);

}  // namespace commands::core
