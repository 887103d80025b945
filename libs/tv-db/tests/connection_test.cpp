/*
 * Exercises the SQLite wrapper against real databases, from binding one value up to threads
 * sharing a connection. Tests that need one connection use an in-memory database; those where two
 * connections must meet, for a lock or a concurrent read, open a file in a temporary directory.
 * Calls return an expected value, so a test either unwraps it or compares the error text.
 * Transactions are guards placed on a connection, and SharedConnection puts a lock around one, so
 * the lock has to be taken before the guard and outlive it. The statement cache is observed from
 * outside, by asking SQLite which statements are still prepared.
 */
#include <sqlite3.h>

#include <future>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "test_db.hpp"
#include "tv_core/try.hpp"
#include "tv_db/connection.hpp"
#include "tv_db/rows.hpp"
#include "tv_db/shared_connection.hpp"
#include "tv_db/transaction.hpp"

namespace tv_db {
namespace {

using testing::expect_ok;
using testing::open_memory;
using testing::scalar;

// Walks SQLite's own list of statements that are prepared and not yet finalised on this
// connection, so it sees what the cache really holds. Passing null asks for the first one. Equal
// texts collapse in the set, so its size counts distinct texts.
std::set<std::string> prepared_sql(const Connection& conn) {
    std::set<std::string> out;
    for (sqlite3_stmt* s = sqlite3_next_stmt(conn.raw(), nullptr); s != nullptr;
         s = sqlite3_next_stmt(conn.raw(), s)) {
        out.insert(sqlite3_sql(s));
    }
    return out;
}

TEST(Connection, BindsEachKindOfValue) {
    Connection conn = open_memory();
    const std::optional<std::string> absent;
    const std::optional<std::string> present = "x";
    // typeof shows the storage class that was bound rather than the value: a 64-bit integer
    // arrives as integer and an empty optional as NULL. Booleans have no class of their own in
    // SQLite and come back as 1 and 0.
    auto row = expect_ok(query_one_json(
        conn, "SELECT typeof(?1) AS a, ?2 AS b, ?3 AS c, ?4 AS d, typeof(?5) AS e, ?6 AS f",
        {std::int64_t{7}, "text", true, false, absent, present}));
    EXPECT_EQ(
        row, nlohmann::json::parse(R"({"a":"integer","b":"text","c":1,"d":0,"e":"null","f":"x"})"));
}

TEST(Connection, RefusesAWrongNumberOfParameters) {
    Connection conn = open_memory();
    // One placeholder gets no value, then two. SQLite would read an unbound placeholder as NULL
    // without complaint, so the refusal of too few values has to come from the wrapper.
    for (const Params& params : {Params{}, Params{1, 2}}) {
        auto rows = query_json(conn, "SELECT ?1", params);
        ASSERT_FALSE(rows.has_value());
        EXPECT_EQ(rows.error().kind(), DbError::Kind::Database);
        EXPECT_TRUE(rows.error().text().starts_with("database error: Wrong number of parameters"))
            << rows.error().text();
    }
}

TEST(Connection, RefusesASecondStatementButNotATrailingComment) {
    Connection conn = open_memory();
    // SQLite compiles the first statement of a text and hands back the rest as a tail. Unless the
    // tail is checked, "SELECT 2" would be dropped without a word. The same holds for execute
    // below, where the lost part would be a write.
    auto two = query_json(conn, "SELECT 1; SELECT 2", {});
    ASSERT_FALSE(two.has_value());
    EXPECT_EQ(two.error().text(), "database error: Multiple statements provided");
    auto write = execute(conn, "CREATE TABLE t(a); DROP TABLE t");
    ASSERT_FALSE(write.has_value());
    EXPECT_EQ(write.error().text(), "database error: Multiple statements provided");

    // A tail of blanks or comments holds no statement, so it must not count as a second one.
    EXPECT_TRUE(query_json(conn, "SELECT 1; -- why", {}).has_value());
    EXPECT_TRUE(query_json(conn, "  SELECT 1;  \n", {}).has_value());
}

TEST(Connection, ReportsSqliteMessages) {
    Connection conn = open_memory();
    auto bad = query_json(conn, "SELEC 1", {});
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().text(), R"(database error: near "SELEC": syntax error)");

    ASSERT_TRUE(execute(conn, "CREATE TABLE t(a INTEGER NOT NULL UNIQUE)").has_value());
    ASSERT_TRUE(execute(conn, "INSERT INTO t VALUES (1)").has_value());
    auto dup = execute(conn, "INSERT INTO t VALUES (1)");
    ASSERT_FALSE(dup.has_value());
    EXPECT_EQ(dup.error().text(), "database error: UNIQUE constraint failed: t.a");
}

// Whether another connection's lock refused a call is read from SQLite's code,
// never from the text that came with it.
TEST(Connection, TellsALockHeldElsewhereByItsCode) {
    // An in-memory database is private to its connection, so a lock conflict between two
    // connections needs a file.
    const testing::TempDir dir;
    const std::string path = (dir.path() / "locked.db").string();
    auto holder = Connection::open(path);
    ASSERT_TRUE(holder.has_value());
    // BEGIN IMMEDIATE takes the write lock at once, and the batch ends without a commit, so the
    // holder keeps the lock until the ROLLBACK at the end. The committed row 1 is there for the
    // duplicate case.
    ASSERT_TRUE(holder
                    ->execute_batch("CREATE TABLE t(a INTEGER UNIQUE); INSERT INTO t VALUES (1);"
                                    "BEGIN IMMEDIATE; INSERT INTO t VALUES (2);")
                    .has_value());
    auto other = Connection::open(path);
    ASSERT_TRUE(other.has_value());
    // With no busy timeout SQLite reports the lock at once. Waiting would be pointless, since the
    // holder lets go only after the checks.
    sqlite3_busy_timeout(other->raw(), 0);

    // Brings results of different value types to one form. An empty optional means the call
    // succeeded, which the loop treats as a failure of the test.
    const auto failure = [](const auto& result) -> std::optional<DbError> {
        if (result.has_value())
            return std::nullopt;
        return result.error();
    };
    // The calls run while this table is being filled, so the lock must already be held here. The
    // duplicate goes through the holder, which its own lock does not stop; the constraint failure
    // undoes that one statement and leaves the transaction open. The last two errors use the words
    // of a lock failure without coming from SQLite, and must not count as one.
    const struct {
        const char* what;
        std::optional<DbError> error;
        bool lock_refused;
    } cases[] = {
        {"a batch", failure(other->execute_batch("INSERT INTO t VALUES (3);")), true},
        {"a statement", failure(execute(*other, "INSERT INTO t VALUES (3)")), true},
        {"a duplicate", failure(execute(*holder, "INSERT INTO t VALUES (1)")), false},
        {"a syntax error", failure(other->execute_batch("INSERT INT t VALUES (3);")), false},
        {"the same text of ours", DbError::database("database is locked"), false},
        {"a message", DbError::message("database is locked"), false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.error.has_value()) << c.what;
        EXPECT_EQ(c.error->lock_refused(), c.lock_refused) << c.what << ": " << c.error->text();
    }
    // The genuine lock error reads the same as the one built by DbError::database above, so the
    // text could not tell the two apart.
    EXPECT_EQ(cases[0].error->text(), "database error: database is locked");
    ASSERT_TRUE(holder->execute_batch("ROLLBACK;").has_value());
}

TEST(Connection, ExecuteRefusesAStatementThatReturnsRows) {
    Connection conn = open_memory();
    auto rows = execute(conn, "SELECT 1");
    ASSERT_FALSE(rows.has_value());
    EXPECT_EQ(rows.error().text(),
              "database error: Execute returned results - did you mean to call query?");
}

TEST(Connection, ExecuteReturnsChangedRowsAndInsertIds) {
    Connection conn = open_memory();
    ASSERT_TRUE(execute(conn, "CREATE TABLE t(id INTEGER PRIMARY KEY, a)").has_value());
    // ?1 appears twice, so the single value 5 fills both rows. They get ids 1 and 2, and the last
    // insert id is that of the second row.
    EXPECT_EQ(expect_ok(execute(conn, "INSERT INTO t (a) VALUES (?1), (?1)", {5})), 2);
    EXPECT_EQ(conn.last_insert_rowid(), 2);
    // An update that matches no row succeeds with a count of 0; a caller that needs a row to exist
    // has to check the count.
    EXPECT_EQ(expect_ok(execute(conn, "UPDATE t SET a = 6 WHERE id = 99")), 0);
}

TEST(Statement, TypedReadsRefuseOtherStorageClasses) {
    Connection conn = open_memory();
    // One row with a column of each kind: integer, text, NULL and real, at indexes 0 to 3. The
    // reads below all work on this one step.
    auto stmt = expect_ok(conn.prepare("SELECT 1, 'one', NULL, 2.5"));
    ASSERT_TRUE(expect_ok(stmt.step()));

    EXPECT_EQ(expect_ok(stmt.read_int64(0)), 1);
    EXPECT_EQ(expect_ok(stmt.read_text(1)), "one");
    EXPECT_EQ(expect_ok(stmt.read_optional_text(2)), std::nullopt);
    EXPECT_EQ(expect_ok(stmt.read_optional_int64(2)), std::nullopt);
    EXPECT_EQ(expect_ok(stmt.read_double(3)), 2.5);

    // SQLite's own column functions would convert here, turning 'one' into 0 and 2.5 into 2. The
    // typed reads refuse instead. The name in the message is the column's expression, quotes
    // included.
    auto text_as_int = stmt.read_int64(1);
    ASSERT_FALSE(text_as_int.has_value());
    EXPECT_EQ(text_as_int.error().text(),
              "database error: Invalid column type Text at index: 1, name: 'one'");
    EXPECT_FALSE(stmt.read_text(0).has_value());
    EXPECT_FALSE(stmt.read_int64(2).has_value());
    // An optional read admits NULL besides its own type, not a different type: 2.5 is refused as
    // an integer.
    EXPECT_FALSE(stmt.read_optional_int64(3).has_value());
}

TEST(StatementCache, KeepsSixteenStatementsDroppingTheLeastRecentlyUsed) {
    Connection conn = open_memory();
    // Each number gives a different SQL text and so a cache entry of its own.
    const auto sql = [](int i) { return "SELECT " + std::to_string(i); };
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(query_json(conn, sql(i), {}).has_value());
    EXPECT_EQ(prepared_sql(conn).size(), 16U);

    // Touch the oldest so that the next new one evicts "SELECT 1" instead.
    ASSERT_TRUE(query_json(conn, "  " + sql(0) + "\n", {}).has_value());
    ASSERT_TRUE(query_json(conn, sql(16), {}).has_value());
    // Now cached are "SELECT 0" and "SELECT 2" to "SELECT 16", 1 + 15 = 16 statements.
    const auto cached = prepared_sql(conn);
    EXPECT_EQ(cached.size(), 16U);
    EXPECT_TRUE(cached.contains(sql(0)));
    EXPECT_FALSE(cached.contains(sql(1)));
    EXPECT_TRUE(cached.contains(sql(16)));
}

TEST(StatementCache, WritesAreNotCached) {
    Connection conn = open_memory();
    ASSERT_TRUE(execute(conn, "CREATE TABLE t(a)").has_value());
    ASSERT_TRUE(execute(conn, "INSERT INTO t VALUES (1)").has_value());
    // An empty list means that execute finalised its statements rather than leaving them prepared
    // on the connection.
    EXPECT_TRUE(prepared_sql(conn).empty());
}

TEST(StatementCache, ReturnsStatementsWithClearedBindingsAfterAFailure) {
    Connection conn = open_memory();
    // Overflow while stepping fails the query; the statement must come back usable.
    const char* sql = "SELECT abs(?1)";
    // The smallest 64-bit integer has no positive counterpart, so abs fails while the statement is
    // stepped, after it was prepared and bound.
    auto failed = query_json(conn, sql, {std::numeric_limits<std::int64_t>::min()});
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().text(), "database error: integer overflow");
    // The same text again: the result 3 shows that the new value -3 replaced the one that failed.
    // The column is named after its expression.
    auto rows = expect_ok(query_json(conn, sql, {-3}));
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0]["abs(?1)"], 3);
}

// The connection member is opened when the fixture is constructed, before SetUp creates the table.
// Every test gets its own fixture object and so an empty table.
class TransactionTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(conn.execute_batch("CREATE TABLE t(a);").has_value()); }
    std::int64_t count() { return scalar(conn, "SELECT count(*) FROM t"); }
    Connection conn = open_memory();
};

TEST_F(TransactionTest, CommitKeepsTheWrites) {
    auto tx = expect_ok(Transaction::begin(conn));
    EXPECT_TRUE(conn.in_transaction());
    ASSERT_TRUE(execute(conn, "INSERT INTO t VALUES (1)").has_value());
    ASSERT_TRUE(tx.commit().has_value());
    EXPECT_FALSE(conn.in_transaction());
    EXPECT_EQ(count(), 1);
}

TEST_F(TransactionTest, RollsBackUnlessCommitted) {
    {
        // The guard goes out of scope at the closing brace without a commit, and its destructor
        // undoes the insert. The checks have to stand after that brace.
        auto tx = expect_ok(Transaction::begin(conn));
        ASSERT_TRUE(execute(conn, "INSERT INTO t VALUES (1)").has_value());
    }
    EXPECT_FALSE(conn.in_transaction());
    EXPECT_EQ(count(), 0);
}

TEST_F(TransactionTest, FailedCommitRollsBackAndReturnsTheCommitError) {
    // A deferred foreign key is checked at COMMIT, so inserting 42 without a parent row succeeds
    // and the commit is what fails. SQLite leaves the transaction open after such a failure, so
    // commit has to roll back itself; otherwise in_transaction would still be true below.
    ASSERT_TRUE(conn.execute_batch("CREATE TABLE p(id INTEGER PRIMARY KEY);"
                                   "CREATE TABLE c(p INTEGER REFERENCES p(id) "
                                   "DEFERRABLE INITIALLY DEFERRED);")
                    .has_value());
    auto tx = expect_ok(Transaction::begin(conn));
    ASSERT_TRUE(execute(conn, "INSERT INTO t VALUES (1)").has_value());
    ASSERT_TRUE(execute(conn, "INSERT INTO c VALUES (42)").has_value());
    auto committed = tx.commit();
    ASSERT_FALSE(committed.has_value());
    EXPECT_EQ(committed.error().text(), "database error: FOREIGN KEY constraint failed");
    EXPECT_FALSE(conn.in_transaction());
    EXPECT_EQ(count(), 0);
}

TEST_F(TransactionTest, InTransactionCommitsAStepOrRollsItBack) {
    // The step writes before it refuses a negative value, so a refusal leaves a row that has to be
    // undone.
    const auto insert = [](Transaction& tx, int value) -> std::expected<std::int64_t, DbError> {
        Connection& c = tx.connection();
        TV_TRY(execute(c, "INSERT INTO t VALUES (?1)", {value}));
        if (value < 0)
            return std::unexpected(DbError::message("no negatives"));
        return c.last_insert_rowid();
    };
    EXPECT_EQ(expect_ok(in_transaction(conn, insert, 7)), 1);
    // The row -1 was inserted and then rolled back, so the count stays at the single row 7. The
    // step's own error reaches the caller unchanged.
    const auto refused = in_transaction(conn, insert, -1);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().text(), "no negatives");
    EXPECT_FALSE(conn.in_transaction());
    EXPECT_EQ(count(), 1);
}

// A step written for its caller's transaction must not run once that
// transaction is gone, committed behind the guard's back or already ended:
// its writes would be committed one by one, each on its own.
TEST_F(TransactionTest, ChecksThatTheCallersTransactionIsOpen) {
#ifndef TV_DB_CHECK_TRANSACTIONS
    GTEST_SKIP() << "checked in debug and sanitizer builds";
#else
    // This style runs the death test in a freshly started process instead of continuing from a
    // bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto tx = expect_ok(Transaction::begin(conn));
    EXPECT_EQ(&tx.connection(), &conn);
    // Commits with plain SQL, so the guard is not told that its transaction has ended. The check
    // therefore has to ask the connection for its state.
    ASSERT_TRUE(conn.execute_batch("COMMIT").has_value());
    EXPECT_DEATH(static_cast<void>(tx.connection()), "found none open");
    // This guard is ended by its own commit, the second way in which a step could come too late.
    auto ended = expect_ok(Transaction::begin(conn));
    ASSERT_TRUE(ended.commit().has_value());
    EXPECT_DEATH(static_cast<void>(ended.connection()), "found none open");
#endif
}

TEST(SharedConnection, RunHoldsTheLockForOneStoreCall) {
    SharedConnection db(open_memory());
    // A default argument does not survive passing a function as a value, so the empty Params is
    // spelled out. run puts the locked connection in front of the given arguments.
    ASSERT_TRUE(db.run(execute, "CREATE TABLE t(a)", Params{}).has_value());
    const auto store = [](Connection& c, int value) {
        return execute(c, "INSERT INTO t VALUES (?1)", {value});
    };
    EXPECT_EQ(expect_ok(db.run(store, 5)), 1);
    // The lock is free again once run returns.
    auto conn = db.lock();
    EXPECT_EQ(scalar(*conn, "SELECT a FROM t"), 5);
}

TEST(SharedConnection, CopiesShareOneConnectionAndSerialiseUse) {
    SharedConnection db(open_memory());
    SharedConnection copy = db;
    ASSERT_TRUE(execute(*db.lock(), "CREATE TABLE t(a)").has_value());
    std::vector<std::jthread> writers;
    for (int i = 0; i < 4; ++i) {
        // Each thread captures a copy of the handle, and all copies lead to the same connection
        // and lock.
        writers.emplace_back([copy] {
            for (int k = 0; k < 50; ++k) {
                // Declared before the transaction, so the lock is released after the guard is
                // gone. A connection cannot nest BEGIN: if another thread got in between, its
                // begin would fail.
                auto conn = copy.lock();
                auto tx = Transaction::begin(*conn);
                ASSERT_TRUE(tx.has_value());
                ASSERT_TRUE(execute(*conn, "INSERT INTO t VALUES (1)").has_value());
                ASSERT_TRUE(tx->commit().has_value());
            }
        });
    }
    // Destroying the jthreads joins them, so all 4 x 50 = 200 inserts are committed before the
    // count is read.
    writers.clear();
    auto conn = db.lock();
    EXPECT_EQ(scalar(*conn, "SELECT count(*) FROM t"), 200);
}

TEST(SharedConnection, AReaderOfItsOwnSeesTheBooksAsCommittedWhileAnotherThreadWrites) {
    testing::TempDir dir;
    const auto path = dir.path() / "books.db";
    SharedConnection db(expect_ok(Connection::open(path.string())));
    // In WAL mode a reader sees the last committed state while a writer has a transaction open.
    // This is set before the reader opens the file.
    ASSERT_TRUE(
        db.lock()->execute_batch("PRAGMA journal_mode = WAL; CREATE TABLE t(a); "
                                 "INSERT INTO t VALUES (1);"));
    EXPECT_EQ(db.file_name(), path.string());
    EXPECT_EQ(SharedConnection(open_memory()).file_name(), "");

    Connection reader = expect_ok(Connection::open_read_only(db.file_name()));
    // Two signals fix the order: written says that the uncommitted row is in place, done lets the
    // writer commit.
    std::promise<void> written, done;
    // Never left waiting, whatever fails: every step below only expects.
    std::jthread writer([&] {
        auto conn = db.lock();
        auto tx = Transaction::begin(*conn);
        EXPECT_TRUE(tx && execute(*conn, "INSERT INTO t VALUES (2)"));
        written.set_value();
        // The writer waits here with both the lock and its transaction held, so the main thread
        // must reach done without needing that lock.
        done.get_future().wait();
        EXPECT_TRUE(tx && tx->commit());
    });
    written.get_future().wait();
    {
        // While this object lives, db.lock() on this thread yields the reader. Without it the
        // thread would wait for the writer, which in turn waits for done.
        SharedConnection::ReadsFrom reads(db, reader);
        // The writer holds the connection: this thread reads without it.
        EXPECT_EQ(scalar(*db.lock(), "SELECT count(*) FROM t"), 1);
        // The redirection covers writes too, and the read-only connection refuses them.
        const auto write = execute(*db.lock(), "INSERT INTO t VALUES (3)");
        EXPECT_EQ(write ? std::string("written") : write.error().text(),
                  "database error: attempt to write a readonly database");
        // Another connection is not redirected.
        SharedConnection other(open_memory());
        EXPECT_EQ(scalar(*other.lock(), "SELECT 7"), 7);
    }
    done.set_value();
    writer.join();
    // Rows 1 and 2: the writer's insert is committed by now, and the refused 3 was not stored.
    EXPECT_EQ(scalar(*db.lock(), "SELECT count(*) FROM t"), 2);
}

}  // namespace
}  // namespace tv_db
