#include "tv_db/businesses.hpp"

#include "tv_core/try.hpp"

namespace tv_db {

std::expected<nlohmann::json, DbError> get_business(const SharedConnection& db,
                                                    std::int64_t business_id) {
    auto conn = db.lock();
    return query_one_json_by_id(*conn, "SELECT * FROM businesses WHERE id = ?1", business_id);
}

std::expected<JsonRows, DbError> list_businesses(const SharedConnection& db) {
    auto conn = db.lock();
    return query_json_no_params(*conn,
                                "SELECT * FROM businesses WHERE archived_at IS NULL ORDER BY id");
}

std::expected<void, DbError> set_business_archived(const SharedConnection& db,
                                                   std::int64_t business_id) {
    auto conn = db.lock();
    TV_TRY(execute(*conn, "UPDATE businesses SET archived_at=datetime('now') WHERE id=?1",
                   {business_id}));
    return {};
}

std::expected<void, DbError> set_logo_path(const SharedConnection& db, std::int64_t business_id,
                                           const std::optional<std::string>& path) {
    auto conn = db.lock();
    TV_TRY(execute(*conn, "UPDATE businesses SET logo_path=?2 WHERE id=?1", {business_id, path}));
    return {};
}

}  // namespace tv_db
