#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "tv_db/connection.hpp"
#include "tv_db/error.hpp"
#include "tv_db/rows.hpp"

namespace tv_db::expense_categories {

// The business's categories by name, case folded.
[[nodiscard]] std::expected<JsonRows, DbError> list(Connection& conn, std::int64_t business_id);

// Inserts the category (no id) or renames that category of the business; the
// name is trimmed and required. Returns the category's id.
[[nodiscard]] std::expected<std::int64_t, DbError> save(Connection& conn, std::int64_t business_id,
                                                        std::optional<std::int64_t> category_id,
                                                        std::string_view name);

[[nodiscard]] std::expected<void, DbError> remove(Connection& conn, std::int64_t business_id,
                                                  std::int64_t category_id);

}  // namespace tv_db::expense_categories
