#include "tv_app/commands/core/items.hpp"

#include "tv_app/commands/core/search.hpp"
#include "tv_core/try.hpp"
#include "tv_db/items.hpp"
#include "tv_db/rows.hpp"

namespace commands::core {

std::expected<nlohmann::json, AppError> list_items(state::AppState& state, std::int64_t business_id,
                                                   std::optional<std::string> search,
                                                   std::optional<bool> include_archived) {
    auto conn = state.db.lock();
    return TV_TRY(tv_db::query_json(
        *conn,
        "SELECT * FROM items WHERE business_id = ?1 AND (?3 OR archived_at IS NULL) AND "
        "(IFNULL(name, '') LIKE ?2 OR IFNULL(description, '') LIKE ?2 OR IFNULL(sku, '') LIKE ?2) "
        "ORDER BY name COLLATE NOCASE, id",
        {business_id, search_pattern(search), include_archived.value_or(false)}));
}

std::expected<std::int64_t, AppError> save_item(state::AppState& state, std::int64_t business_id,
                                                std::optional<std::int64_t> id, ItemInput input) {
    return TV_TRY(tv_db::upsert_item(state.db, business_id, id, input));
}

std::expected<void, AppError> archive_item(state::AppState& state, std::int64_t business_id,
                                           std::int64_t id, bool archived) {
    auto conn = state.db.lock();
    TV_TRY(tv_db::execute(*conn,
                          "UPDATE items SET archived_at = CASE WHEN ?3 THEN datetime('now') END "
                          "WHERE id = ?1 AND business_id = ?2",
                          {id, business_id, archived}));
    return {};
}

}  // namespace commands::core
