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

// Indexes that answer the dashboard, the reports and the customer list from
// the index alone. They stay outside the schema and its version, so files
// written without them, and backups of those, read as before.
extern const char* const INDEXES_SQL;

// Creates whichever of those indexes the database lacks; after migrate at
// start-up and after a restore.
[[nodiscard]] std::expected<void, DbError> ensure_indexes(Connection& conn);

// Checks the database file at `path`, copies it over the live database and
// migrates the result. The file itself is brought to the current schema and
// must then hold every table of it, so pass a private copy. The checks run
// before the live lock is taken; the copy and the migration hold it.
[[nodiscard]] std::expected<void, DbError> restore_from_file(const SharedConnection& db,
                                                             const std::filesystem::path& path);

// Writes a complete, compacted copy of the database to `path`, which must not
// exist or be an empty file. The caller holds the connection.
[[nodiscard]] std::expected<void, DbError> vacuum_into(Connection& conn,
                                                       const std::filesystem::path& path);

}  // namespace tv_db
