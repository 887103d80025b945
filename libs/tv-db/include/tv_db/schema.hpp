#pragma once

#include <expected>
#include <filesystem>

#include "tv_db/connection.hpp"
#include "tv_db/error.hpp"
#include "tv_db/shared_connection.hpp"

namespace tv_db {

// The whole schema at version 1: 17 tables and 6 indexes, run as one batch.
extern const char* const SCHEMA_SQL;

inline constexpr int SCHEMA_VERSION = 1;

// Brings a database without a schema (user_version 0 or below) to version 1;
// a database at version 1 or above is left as it is. The caller owns the
// connection for the duration.
[[nodiscard]] std::expected<void, DbError> migrate(Connection& conn);

// Checks the database file at `path`, copies it over the live database and
// migrates the result. The checks run before the live lock is taken; the copy
// and the migration hold it.
[[nodiscard]] std::expected<void, DbError> restore_from_file(const SharedConnection& db,
                                                             const std::filesystem::path& path);

}  // namespace tv_db
