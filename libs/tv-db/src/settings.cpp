#include "tv_db/settings.hpp"

#include <string>
#include <utility>

#include "tv_core/try.hpp"
#include "tv_db/rows.hpp"

namespace tv_db {

namespace {

std::optional<nlohmann::json> parse_setting(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    auto parsed = nlohmann::json::parse(*text, nullptr, false);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

std::expected<std::optional<std::string>, DbError> setting_text(Connection& conn,
                                                                std::int64_t business_id,
                                                                std::string_view key) {
    return query_optional_row(conn, "SELECT value FROM settings WHERE business_id=?1 AND key=?2",
                              {business_id, key}, first_text);
}

}  // namespace

std::expected<std::optional<nlohmann::json>, DbError> get_setting(const SharedConnection& db,
                                                                  std::int64_t business_id,
                                                                  std::string_view key) {
    std::optional<std::string> text;
    {
        auto conn = db.lock();
        text = TV_TRY(setting_text(*conn, business_id, key));
    }
    // Parsed after the lock is released.
    return parse_setting(text);
}

std::expected<std::optional<nlohmann::json>, DbError> get_setting(Connection& conn,
                                                                  std::int64_t business_id,
                                                                  std::string_view key) {
    return parse_setting(TV_TRY(setting_text(conn, business_id, key)));
}

std::expected<nlohmann::json, DbError> all_settings(const SharedConnection& db,
                                                    std::int64_t business_id) {
    auto conn = db.lock();
    auto stmt = TV_TRY(conn->cached("SELECT key, value FROM settings WHERE business_id=?1"));
    TV_TRY(stmt->bind({business_id}));
    nlohmann::json settings = nlohmann::json::object();
    while (TV_TRY(stmt->step())) {
        std::string key = TV_TRY(stmt->read_text(0));
        const std::string value = TV_TRY(stmt->read_text(1));
        auto parsed = nlohmann::json::parse(value, nullptr, false);
        settings[std::move(key)] = parsed.is_discarded() ? nlohmann::json(nullptr) : parsed;
    }
    return settings;
}

std::expected<void, DbError> delete_setting(const SharedConnection& db, std::int64_t business_id,
                                            std::string_view key) {
    auto conn = db.lock();
    TV_TRY(
        execute(*conn, "DELETE FROM settings WHERE business_id=?1 AND key=?2", {business_id, key}));
    return {};
}

}  // namespace tv_db
