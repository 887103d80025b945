#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// A column of one of the schema's tables, as the schema declares it.
struct SchemaColumn {
    std::string table;
    std::string name;
    std::string declared;  // the declared type, "" when none
    bool not_null = false;
    bool primary_key = false;
};

// Every column of the current schema, read from a fresh database of it: by
// table name, then in each table's order.
[[nodiscard]] std::expected<std::vector<SchemaColumn>, DbError> schema_columns();

// The connection settings every open of the program's database runs, exactly as run.
inline constexpr std::string_view CONNECTION_PRAGMAS =
    "PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL; "
    "PRAGMA busy_timeout = 5000;";

// Opens (creating it) the program's database file: the connection settings,
// the migration and the indexes, as the program, tv-cmd and the benchmarks
// all open it.
[[nodiscard]] std::expected<Connection, DbError> open_program_database(
    const std::filesystem::path& path);

// Folds the write-ahead log into the database file and empties it. A reader
// of another process may still hold the log, which leaves it for a later fold.
[[nodiscard]] std::expected<void, DbError> fold_log(Connection& conn);

// Checks the backup's database file at `path` and brings it, in place, to
// the current schema with its indexes, so pass a private copy. Refuses a file
// that fails its integrity check, one of a newer schema version, and one whose
// tables are not exactly this schema's. The live database is not touched.
[[nodiscard]] std::expected<void, DbError> prepare_backup_file(const std::filesystem::path& path);

// Runs under the live lock with the live connection and one on the prepared
// file, just before the copy: what it writes into the file is copied with it.
using BeforeCopy = std::function<std::expected<void, DbError>(Connection& live, Connection& file)>;

// Copies a prepared file over the live database as one transaction, under the
// live lock, and returns once the copy is on disk. A failed copy leaves the
// live database as it was.
[[nodiscard]] std::expected<void, DbError> copy_over_live(const SharedConnection& db,
                                                          const std::filesystem::path& path,
                                                          const BeforeCopy& before_copy);

// prepare_backup_file, then copy_over_live.
[[nodiscard]] std::expected<void, DbError> restore_from_file(const SharedConnection& db,
                                                             const std::filesystem::path& path);

// The mark a restore leaves in the database it copies in, so that start-up
// can tell whether an interrupted restore's copy was made.
[[nodiscard]] std::expected<void, DbError> set_restore_mark(Connection& conn,
                                                            std::string_view mark);
[[nodiscard]] std::expected<std::optional<std::string>, DbError> restore_mark(Connection& conn);
[[nodiscard]] std::expected<void, DbError> clear_restore_mark(Connection& conn);

// Writes a complete, compacted copy of the database to `path`, which must not
// exist or be an empty file. The caller holds the connection.
[[nodiscard]] std::expected<void, DbError> vacuum_into(Connection& conn,
                                                       const std::filesystem::path& path);

// Every logo and receipt path the books hold, as stored (relative to files/),
// each once, in byte order.
[[nodiscard]] std::expected<std::vector<std::string>, DbError> stored_file_paths(Connection& conn);

}  // namespace tv_db
