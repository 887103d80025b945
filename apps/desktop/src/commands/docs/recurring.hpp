#pragma once

#include <cstdint>
#include <expected>
#include <optional>

#include <nlohmann/json.hpp>

#include "tv_app/app_error.hpp"
#include "tv_app/app_handle.hpp"
#include "tv_app/state.hpp"
#include "tv_db/recurring.hpp"

// Recurring invoice profiles: listing, opening with their history, saving,
// pausing, deleting, and issuing everything due at once.
namespace commands::docs {

[[nodiscard]] std::expected<nlohmann::json, AppError> list_recurring(state::AppState& state,
                                                                     std::int64_t business_id);

[[nodiscard]] std::expected<nlohmann::json, AppError> get_recurring(state::AppState& state,
                                                                    std::int64_t business_id,
                                                                    std::int64_t id);

[[nodiscard]] std::expected<std::int64_t, AppError> save_recurring(
    state::AppState& state, std::int64_t business_id, std::optional<std::int64_t> id,
    tv_db::recurring::ProfileInput input);

[[nodiscard]] std::expected<void, AppError> set_recurring_active(state::AppState& state,
                                                                 std::int64_t business_id,
                                                                 std::int64_t id, bool active);

[[nodiscard]] std::expected<void, AppError> delete_recurring(state::AppState& state,
                                                             std::int64_t business_id,
                                                             std::int64_t id);

// Issues every due occurrence of every business's active profiles, e-mails
// included, and replies with the number of invoices issued.
[[nodiscard]] std::expected<std::uint64_t, AppError> run_recurring_now(AppHandle& app);

}  // namespace commands::docs
