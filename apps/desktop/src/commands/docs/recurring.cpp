#include "tv_app/commands/docs/recurring.hpp"

#include "tv_app/services/recurring.hpp"
#include "tv_core/try.hpp"

namespace commands::docs {

std::expected<nlohmann::json, AppError> list_recurring(state::AppState& state,
                                                       std::int64_t business_id) {
    return TV_TRY(state.db.run(tv_db::recurring::list_profiles, business_id));
}

std::expected<nlohmann::json, AppError> get_recurring(state::AppState& state,
                                                      std::int64_t business_id, std::int64_t id) {
    return TV_TRY(state.db.run(tv_db::recurring::get_profile, business_id, id));
}

std::expected<std::int64_t, AppError> save_recurring(state::AppState& state,
                                                     std::int64_t business_id,
                                                     std::optional<std::int64_t> id,
                                                     tv_db::recurring::ProfileInput input) {
    return TV_TRY(state.db.run(tv_db::recurring::save_profile, business_id, id, input));
}

std::expected<void, AppError> set_recurring_active(state::AppState& state, std::int64_t business_id,
                                                   std::int64_t id, bool active) {
    TV_TRY(state.db.run(tv_db::recurring::set_active, business_id, id, active));
    return {};
}

std::expected<void, AppError> delete_recurring(state::AppState& state, std::int64_t business_id,
                                               std::int64_t id) {
    TV_TRY(state.db.run(tv_db::recurring::delete_profile, business_id, id));
    return {};
}

std::expected<std::uint64_t, AppError> run_recurring_now(AppHandle& app) {
    return services::run_due_recurring(app);
}

}  // namespace commands::docs
