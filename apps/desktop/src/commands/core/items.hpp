/*
 * Declares the calls that list, save and archive the items of one business. Each takes the shared
 * state and the business id, and hands back a store failure as an AppError instead of throwing it.
 */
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

// Items whose name, description or SKU contains the search (SQL LIKE), by name.
[[nodiscard]] std::expected<nlohmann::json, AppError> list_items(
    state::AppState& state, std::int64_t business_id, std::optional<std::string> search,
    std::optional<bool> include_archived);
// The id is optional because one call serves both a new item and an existing one; the store's
// upsert tells them apart.
[[nodiscard]] std::expected<std::int64_t, AppError> save_item(state::AppState& state,
                                                              std::int64_t business_id,
                                                              std::optional<std::int64_t> id,
                                                              ItemInput input);
[[nodiscard]] std::expected<void, AppError> archive_item(state::AppState& state,
                                                         std::int64_t business_id, std::int64_t id,
                                                         bool archived);

}  // namespace commands::core
