/*
 * Reads and writes settings kept as JSON text, one row per business and key. Values come back
 * either as parsed JSON (get, all) or as the raw stored text (get_text), and upsert turns its JSON
 * into text before it hands over to upsert_text, which runs the SQL. A database error is passed on
 * to the caller, while text that does not parse is no error in the readers.
 */
#include "tv_db/settings.hpp"

#include <string>
#include <utility>

#include "tv_core/json_parse.hpp"
#include "tv_core/json_text.hpp"
#include "tv_core/try.hpp"
#include "tv_db/rows.hpp"

namespace tv_db::settings {

namespace {

// A stored value that cannot be read (not JSON, or nested too deeply) counts as
// not stored, so its reader falls back to the setting's default.
std::optional<nlohmann::json> parse_setting(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    auto parsed = tv_core::json::parse(*text);
    if (!parsed)
        return std::nullopt;
    // A stored JSON null parses, so it comes back as an optional that holds null, which differs
    // from the empty optional of a missing setting.
    return std::move(*parsed);
}

}  // namespace

std::expected<std::optional<nlohmann::json>, DbError> get(Connection& conn,
                                                          std::int64_t business_id,
                                                          std::string_view key) {
    return parse_setting(TV_TRY(get_text(conn, business_id, key)));
}

std::expected<std::optional<std::string>, DbError> get_text(Connection& conn,
                                                            std::int64_t business_id,
                                                            std::string_view key) {
    return query_optional_row(conn, "SELECT value FROM settings WHERE business_id=?1 AND key=?2",
                              {business_id, key}, first_text);
}

// Gathers the settings of one business into an object, which is empty when no row matches.
std::expected<nlohmann::json, DbError> all(Connection& conn, std::int64_t business_id) {
    auto stmt = TV_TRY(conn.cached("SELECT key, value FROM settings WHERE business_id=?1"));
    TV_TRY(stmt->bind({business_id}));
    nlohmann::json settings = nlohmann::json::object();
    while (TV_TRY(stmt->step())) {
        std::string key = TV_TRY(stmt->read_text(0));
        const std::string value = TV_TRY(stmt->read_text(1));
        auto parsed = tv_core::json::parse(value);
        // Unlike get, which treats unreadable text as not stored, this keeps the key and gives it
        // null, so a caller can still see that a row exists.
        settings[std::move(key)] = parsed ? std::move(*parsed) : nlohmann::json(nullptr);
    }
    return settings;
}

std::expected<void, DbError> upsert(Connection& conn, std::int64_t business_id,
                                    std::string_view key, const nlohmann::json& value) {
    const std::string text = TV_TRY(tv_core::json::to_text(value));
    return upsert_text(conn, business_id, key, text);
}

// The text is stored without being parsed. Text that is not JSON is therefore accepted here, and
// get later reports it as not stored.
std::expected<void, DbError> upsert_text(Connection& conn, std::int64_t business_id,
                                         std::string_view key, std::string_view json_text) {
    TV_TRY(execute(conn,
                   "INSERT INTO settings (business_id, key, value) VALUES (?1, ?2, ?3) "
                   "ON CONFLICT (business_id, key) DO UPDATE SET value = excluded.value",
                   {business_id, key, json_text}));
    return {};
}

// Deleting a key that was never stored succeeds, as the number of deleted rows is not looked at.
std::expected<void, DbError> remove(Connection& conn, std::int64_t business_id,
                                    std::string_view key) {
    TV_TRY(
        execute(conn, "DELETE FROM settings WHERE business_id=?1 AND key=?2", {business_id, key}));
    return {};
}

}  // namespace tv_db::settings
