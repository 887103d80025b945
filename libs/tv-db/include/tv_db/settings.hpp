#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tv_db/connection.hpp"
#include "tv_db/error.hpp"

// Settings: one JSON value per business and key; business 0 holds the
// application-wide ones. Each value is stored as its compact JSON text.
namespace tv_db::settings {

// The stored value parsed, or none when there is no row or its text is not
// JSON. The one reader of a single setting.
[[nodiscard]] std::expected<std::optional<nlohmann::json>, DbError> get(Connection& conn,
                                                                        std::int64_t business_id,
                                                                        std::string_view key);

// The stored text as it is, for a reader that refuses what a plain parse
// lets through (a member given twice); none when there is no row.
[[nodiscard]] std::expected<std::optional<std::string>, DbError> get_text(Connection& conn,
                                                                          std::int64_t business_id,
                                                                          std::string_view key);

// Every setting of the business as one object (key order); a value that does
// not parse is null.
[[nodiscard]] std::expected<nlohmann::json, DbError> all(Connection& conn,
                                                         std::int64_t business_id);

// Writes the value's JSON text under the key, replacing an earlier value. A
// value that cannot be written as JSON is the data form and stores nothing.
[[nodiscard]] std::expected<void, DbError> upsert(Connection& conn, std::int64_t business_id,
                                                  std::string_view key,
                                                  const nlohmann::json& value);

// The same with the value's JSON text as given, for a record that keeps its
// members in declared order; the one writer of a setting's row.
[[nodiscard]] std::expected<void, DbError> upsert_text(Connection& conn, std::int64_t business_id,
                                                       std::string_view key,
                                                       std::string_view json_text);

// Deleting a key that is not stored is no error.
[[nodiscard]] std::expected<void, DbError> remove(Connection& conn, std::int64_t business_id,
                                                  std::string_view key);

}  // namespace tv_db::settings
