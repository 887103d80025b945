#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tv_db/error.hpp"
#include "tv_db/shared_connection.hpp"

// Settings: one JSON value per business and key; business 0 holds the
// application-wide ones. Writing a setting is the settings commands' work.
namespace tv_db {

// The stored value parsed, or none when there is no row or its text is not JSON.
[[nodiscard]] std::expected<std::optional<nlohmann::json>, DbError> get_setting(
    const SharedConnection& db, std::int64_t business_id, std::string_view key);
// The same on a connection the caller has locked (inside its transaction).
[[nodiscard]] std::expected<std::optional<nlohmann::json>, DbError> get_setting(
    Connection& conn, std::int64_t business_id, std::string_view key);

// Every setting of the business as one object (key order); a value that does
// not parse is null.
[[nodiscard]] std::expected<nlohmann::json, DbError> all_settings(const SharedConnection& db,
                                                                  std::int64_t business_id);

// Deleting a key that is not stored is no error.
[[nodiscard]] std::expected<void, DbError> delete_setting(const SharedConnection& db,
                                                          std::int64_t business_id,
                                                          std::string_view key);

}  // namespace tv_db
