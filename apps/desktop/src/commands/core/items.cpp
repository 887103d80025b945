/*
 * Passes the item calls straight to the item store through the state's database; TV_TRY returns a
 * store failure to the caller before any success value is built.
 */
#include "tv_app/commands/core/items.hpp"

#include "tv_core/try.hpp"
#include "tv_db/items.hpp"

namespace commands::core {

std::expected<nlohmann::json, AppError> list_items(state::AppState& state, std::int64_t business_id,
                                                   std::optional<std::string> search,
                                                   std::optional<bool> include_archived) {
    // An absent flag counts as false, so a caller that leaves it out asks for the list without
    // archived items.
    return TV_TRY(
        state.db.run(tv_db::items::list, business_id, search, include_archived.value_or(false)));
}

std::expected<std::int64_t, AppError> save_item(state::AppState& state, std::int64_t business_id,
                                                std::optional<std::int64_t> id, ItemInput input) {
    return TV_TRY(state.db.run(tv_db::items::upsert, business_id, id, input));
}

std::expected<void, AppError> archive_item(state::AppState& state, std::int64_t business_id,
                                           std::int64_t id, bool archived) {
    // The flag goes through unchanged, so false is a request too.
    TV_TRY(state.db.run(tv_db::items::set_archived, business_id, id, archived));
    return {};
}

}  // namespace commands::core
