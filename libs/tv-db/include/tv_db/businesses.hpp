#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tv_db/error.hpp"
#include "tv_db/rows.hpp"
#include "tv_db/shared_connection.hpp"

// Reads and archiving of businesses. Creating and changing one is the business
// commands' own work; each function here locks the shared connection itself.
namespace tv_db {

// The business row, archived or not; "not found" when there is none.
[[nodiscard]] std::expected<nlohmann::json, DbError> get_business(const SharedConnection& db,
                                                                  std::int64_t business_id);

// The active businesses in ascending id order.
[[nodiscard]] std::expected<JsonRows, DbError> list_businesses(const SharedConnection& db);

// Sets archived_at to now (again, when already archived). A missing id is no error.
[[nodiscard]] std::expected<void, DbError> set_business_archived(const SharedConnection& db,
                                                                 std::int64_t business_id);

// Stores the logo path, or NULL when absent. A missing id is no error.
[[nodiscard]] std::expected<void, DbError> set_logo_path(const SharedConnection& db,
                                                         std::int64_t business_id,
                                                         const std::optional<std::string>& path);

}  // namespace tv_db
