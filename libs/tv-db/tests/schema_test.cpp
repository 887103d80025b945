/*
 * Checks how a database gets its schema and how a backup replaces a live one. The Migrate and
 * EnsureIndexes tests drive the version number and count tables and indexes in memory. The restore
 * tests need real files, so their fixture keeps a live database with one business in a temporary
 * folder and builds backup files beside it. A refused or failed restore must give its exact error
 * text and leave that business as the live content.
 */
#include <sqlite3.h>

#include <fstream>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "test_db.hpp"
#include "tv_db/rows.hpp"
#include "tv_db/schema.hpp"
#include "tv_db/transaction.hpp"

namespace tv_db {
namespace {

using testing::expect_ok;
using testing::open_memory;
using testing::scalar;
using testing::scalar_text;
using testing::TempDir;

std::int64_t user_version(Connection& conn) {
    return scalar(conn, "PRAGMA user_version");
}

// Leaves out SQLite's own tables, such as sqlite_sequence, which are not part of the schema being
// counted.
std::int64_t table_count(Connection& conn) {
    return scalar(conn,
                  "SELECT count(*) FROM sqlite_master WHERE type='table' AND name NOT LIKE "
                  "'sqlite_%'");
}

// Indexes that SQLite makes itself for UNIQUE and PRIMARY KEY are named sqlite_autoindex_..., so
// the prefix keeps them out of the count.
std::int64_t index_count(Connection& conn) {
    return scalar(conn,
                  "SELECT count(*) FROM sqlite_master WHERE type='index' AND name LIKE 'idx_%'");
}

TEST(Migrate, CreatesTheSchemaOnceAtVersionOne) {
    Connection conn = open_memory();
    ASSERT_TRUE(migrate(conn).has_value());
    EXPECT_EQ(user_version(conn), 1);
    EXPECT_EQ(table_count(conn), 17);
    EXPECT_EQ(index_count(conn), 6);
    // Ordering by rowid lists the indexes as they were created, so this fixes their order as well
    // as their names.
    EXPECT_EQ(scalar_text(conn,
                          "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master "
                          "WHERE type='index' AND name LIKE 'idx_%' ORDER BY rowid)"),
              "idx_customers_business,idx_documents_customer,idx_documents_business_kind,"
              "idx_lines_document,idx_payments_document,idx_activity_entity");

    // The version is now 1, so a second call must succeed without running the schema again; its
    // tables would already exist.
    ASSERT_TRUE(migrate(conn).has_value());
    EXPECT_EQ(table_count(conn), 17);
    EXPECT_FALSE(conn.in_transaction());
}

// The database is stamped with a version but has no tables. Still finding none afterwards shows
// that migrate goes by the number alone, and that a version above its own, 7, is not an error
// here.
TEST(Migrate, LeavesAVersionedDatabaseUntouched) {
    for (int version : {1, 7}) {
        Connection conn = open_memory();
        ASSERT_TRUE(
            conn.execute_batch(fmt::format("PRAGMA user_version = {};", version)).has_value());
        ASSERT_TRUE(migrate(conn).has_value());
        EXPECT_EQ(user_version(conn), version);
        EXPECT_EQ(table_count(conn), 0);
    }
}

TEST(Migrate, FailedBatchRollsBackAndLeavesTheConnectionUsable) {
    Connection conn = open_memory();
    ASSERT_TRUE(migrate(conn).has_value());
    // A negative version makes migrate run the schema again, this time over existing tables, which
    // is a simple way to make the batch fail.
    ASSERT_TRUE(conn.execute_batch("PRAGMA user_version = -1;").has_value());

    auto again = migrate(conn);
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().text(), "database error: table app_meta already exists");
    // The version is unchanged too, so a failed migration can be told from a finished one.
    EXPECT_EQ(user_version(conn), -1);
    EXPECT_FALSE(conn.in_transaction());

    // A later write commits on its own instead of joining a dangling transaction.
    ASSERT_TRUE(execute(conn, "INSERT INTO app_meta VALUES ('k', 'v')").has_value());
    EXPECT_FALSE(conn.in_transaction());
}

TEST(EnsureIndexes, AddsTheMissingIndexesOutsideTheSchemaVersion) {
    Connection conn = open_memory();
    ASSERT_TRUE(migrate(conn).has_value());
    // IF EXISTS matters, because migrate does not create this index.
    ASSERT_TRUE(conn.execute_batch("DROP INDEX IF EXISTS idx_payments_business_date;").has_value());
    ASSERT_TRUE(ensure_indexes(conn).has_value());
    // The second call finds the indexes in place and must be harmless.
    ASSERT_TRUE(ensure_indexes(conn).has_value());
    EXPECT_EQ(user_version(conn), 1);
    // The 6 indexes of the schema and 9 added by ensure_indexes.
    EXPECT_EQ(index_count(conn), 15);
    // A file without them is still the same schema version to every reader.
    ASSERT_TRUE(conn.execute_batch("DROP INDEX idx_documents_issue_totals;").has_value());
    // Version 1 is already set, so migrate does not put the dropped index back and the count stays
    // at 14.
    ASSERT_TRUE(migrate(conn).has_value());
    EXPECT_EQ(index_count(conn), 14);
}

// Holds a live database on disk, in write-ahead-log mode and with foreign keys on, and the helpers
// that make backup files and check refusals. The leading :: is needed because testing alone would
// find tv_db::testing here.
class RestoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto conn = Connection::open((dir.path() / "live.db").string());
        ASSERT_TRUE(conn.has_value());
        ASSERT_TRUE(conn->execute_batch("PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;")
                        .has_value());
        ASSERT_TRUE(migrate(*conn).has_value());
        ASSERT_TRUE(
            execute(*conn, "INSERT INTO businesses (id, name) VALUES (1, 'Live Ltd')").has_value());
        // The connection moves into the SharedConnection after its set-up, so the statements above
        // need no lock.
        live.emplace(std::move(*conn));
    }

    // Creates the file and runs the SQL, which may be empty. The connection closes on return, so a
    // caller can reopen the file or restore from it. EXPECT is used because ASSERT cannot return
    // from a function that has a result.
    std::filesystem::path make_db(const std::string& name, const std::string& sql) {
        const auto path = dir.path() / name;
        auto conn = Connection::open(path.string());
        EXPECT_TRUE(conn.has_value());
        EXPECT_TRUE(conn->execute_batch(sql).has_value());
        return path;
    }

    // Takes and releases the lock itself, so a caller should not be holding a guard on live.
    std::string live_business_names() {
        auto conn = live->lock();
        return scalar_text(*conn, "SELECT group_concat(name, ',') FROM businesses");
    }

    // The ASSERT leaves this helper, not the calling test, so statements after the call still run.
    void expect_refused(const std::filesystem::path& path, const std::string& text) {
        auto restored = restore_from_file(*live, path);
        ASSERT_FALSE(restored.has_value());
        EXPECT_EQ(restored.error().text(), text);
        EXPECT_EQ(live_business_names(), "Live Ltd");
    }

    // Declared before live so that it is destroyed after it: the connection closes before the
    // folder is removed.
    TempDir dir;
    std::optional<SharedConnection> live;
};

TEST_F(RestoreTest, CopiesAGoodBackupOverTheLiveDatabase) {
    // A copy of a data folder's database keeps its write-ahead-log mode.
    const auto path = make_db("backup.db", "PRAGMA journal_mode = WAL;");
    {
        auto conn = Connection::open(path.string());
        ASSERT_TRUE(migrate(*conn).has_value());
        ASSERT_TRUE(
            conn->execute_batch("INSERT INTO businesses (id, name) VALUES (5, 'Backup GmbH');"
                                "INSERT INTO settings VALUES (5, 'numbering.invoice', '\"B-{N}\"');"
                                "INSERT INTO number_sequences VALUES (5, 'invoice', 12);")
                .has_value());
    }
    ASSERT_TRUE(restore_from_file(*live, path).has_value());

    // Live Ltd is gone, so the restore replaces the content and does not merge it.
    EXPECT_EQ(live_business_names(), "Backup GmbH");
    auto conn = live->lock();
    EXPECT_EQ(scalar_text(*conn, "SELECT value FROM settings WHERE business_id = 5"), "\"B-{N}\"");
    EXPECT_EQ(scalar(*conn, "SELECT next_value FROM number_sequences"), 12);
    EXPECT_EQ(user_version(*conn), 1);
    // A backup written without the faster indexes gets them back.
    EXPECT_EQ(index_count(*conn), 15);
    // The connection keeps working on the restored content.
    ASSERT_TRUE(execute(*conn, "INSERT INTO businesses (name) VALUES ('New')").has_value());
    // The highest restored id is 5, so the next is 6. Numbering carried on from the old live data
    // would have given 2.
    EXPECT_EQ(conn->last_insert_rowid(), 6);
}

TEST_F(RestoreTest, RefusesAFileThatIsNoDatabase) {
    const auto path = dir.path() / "notes.txt";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // restore reads it.
    std::ofstream(path) << "These are not the pages you are looking for.\n"
                        << std::string(4096, 'x');
    expect_refused(path, "database error: file is not a database");
}

TEST_F(RestoreTest, RefusesADatabaseOfAnotherProgram) {
    expect_refused(make_db("other.db", "CREATE TABLE notes(body TEXT);"),
                   "This file is not a Tallyvane backup");
}

TEST_F(RestoreTest, RefusesAMissingFileWithoutCreatingIt) {
    const auto path = dir.path() / "missing.db";
    expect_refused(path, "This file is not a Tallyvane backup");
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(RestoreTest, RefusesACorruptDatabase) {
    // An index definition that no longer matches its entries.
    const auto path = make_db("corrupt.db",
                              "CREATE TABLE businesses(id INTEGER PRIMARY KEY, name TEXT);"
                              "CREATE TABLE t(x); CREATE INDEX ix ON t(x);"
                              "INSERT INTO t SELECT value FROM json_each('[1,2,3,4,5]');"
                              "PRAGMA writable_schema = ON;"
                              "UPDATE sqlite_master SET sql = 'CREATE INDEX ix ON t(x DESC)' "
                              "WHERE name = 'ix';");
    expect_refused(path, "Backup file failed integrity check");
}

// A database that only looks like ours, or whose schema step would fail, never
// reaches the live data: the copy is checked against the whole schema first.
TEST_F(RestoreTest, RefusesForeignDatabasesBeforeTouchingTheLiveOne) {
    const std::string businesses_only =
        "CREATE TABLE businesses(id INTEGER PRIMARY KEY, name TEXT);"
        "INSERT INTO businesses (name) VALUES ('Foreign');";
    // A version above 1 is reported before the schema is compared: the renamed column gives this
    // text at version 2 and the foreign one at version 1.
    const std::string newer =
        "Backup archive error: the backup was made by a newer version of Tallyvane";
    const std::string foreign = "This file is not a Tallyvane backup";
    // Our whole schema with one column renamed, as a later version might have it.
    const std::string renamed =
        std::string(SCHEMA_SQL) + "ALTER TABLE customers RENAME COLUMN email TO email_address;";
    struct Case {
        const char* name;
        std::string sql;
        // A reference to one of the two messages above, which outlive the table of cases.
        const std::string& text;
    };
    // The match must be exact in both directions: missing tables, a renamed column and one column
    // too many are all refused. Some names hold spaces and a comma, so those paths have to work as
    // well.
    const Case cases[] = {
        {"version0.db", businesses_only, foreign},
        {"version5.db", businesses_only + "PRAGMA user_version = 5;", newer},
        {"some tables.db",
         businesses_only + "CREATE TABLE customers(id INTEGER PRIMARY KEY);"
                           "PRAGMA user_version = 1;",
         foreign},
        {"renamed column.db", renamed + "PRAGMA user_version = 1;", foreign},
        {"renamed column, version 2.db", renamed + "PRAGMA user_version = 2;", newer},
        {"extra column.db",
         std::string(SCHEMA_SQL) + "ALTER TABLE items ADD COLUMN colour TEXT;"
                                   "PRAGMA user_version = 1;",
         foreign},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_refused(make_db(c.name, c.sql), c.text);
        // A refusal must not leave a transaction open on the live connection, or later writes
        // would join it and stay uncommitted.
        EXPECT_FALSE(live->lock()->in_transaction());
    }
}

TEST_F(RestoreTest, UnversionedBackupOfOurSchemaIsRefusedAndLiveDataKept) {
    const auto path = make_db("unversioned.db", "");
    {
        auto conn = Connection::open(path.string());
        ASSERT_TRUE(migrate(*conn).has_value());
        // Tables and data are genuine and only the version is reset to 0, so the number alone
        // causes the refusal.
        ASSERT_TRUE(conn->execute_batch("INSERT INTO businesses (name) VALUES ('Old');"
                                        "PRAGMA user_version = 0;")
                        .has_value());
    }
    expect_refused(path, "This file is not a Tallyvane backup");
    EXPECT_FALSE(live->lock()->in_transaction());
}

TEST_F(RestoreTest, GivesUpOnABusyDatabaseWithItsBusyError) {
    const auto path = make_db("backup.db", "");
    {
        auto conn = Connection::open(path.string());
        ASSERT_TRUE(migrate(*conn).has_value());
    }
    // Another process holding a write lock on the live file.
    auto other = Connection::open((dir.path() / "live.db").string());
    ASSERT_TRUE(other.has_value());
    // BEGIN IMMEDIATE takes the write lock at once, and the open transaction holds it until the
    // ROLLBACK below.
    ASSERT_TRUE(other
                    ->execute_batch("PRAGMA busy_timeout = 0; BEGIN IMMEDIATE;"
                                    "INSERT INTO businesses (name) VALUES ('Other');")
                    .has_value());
    {
        auto conn = live->lock();
        // Waits at most about 10 milliseconds for the lock, so the busy error arrives quickly. The
        // guard goes with this block, before the restore uses the same connection.
        sqlite3_busy_timeout(conn->raw(), 10);
    }
    auto restored = restore_from_file(*live, path);
    ASSERT_FALSE(restored.has_value());
    EXPECT_EQ(restored.error().text(), "database error: database is locked");
    EXPECT_TRUE(other->execute_batch("ROLLBACK;").has_value());
    // The row named Other was rolled back and nothing came from the backup, so the live content is
    // as SetUp left it.
    EXPECT_EQ(live_business_names(), "Live Ltd");
}

}  // namespace
}  // namespace tv_db
