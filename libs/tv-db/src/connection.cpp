/*
 * Wraps SQLite's C interface so that handles and statements are freed by their owners and result
 * codes come back as DbError. A statement is compiled from SQL text, bound, stepped and read by
 * column; one leased through cached() returns to the connection's cache when the lease ends, and
 * the next use of the same text skips compiling. Handles are opened without SQLite's own mutex, so
 * a connection, its statements and its cache belong to one thread at a time. A lease points into
 * the connection's cache and must end before the connection does.
 */
#include "tv_db/connection.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <list>

#include <fmt/format.h>

#include "tv_db/text.hpp"

namespace tv_db {

namespace {

// Handles opened here report extended codes, so rc can be compared directly: a broken UNIQUE
// constraint is 2067 on both sides, not the plain 19.
DbError error_of(sqlite3* db, int rc) {
    // The connection's message belongs to the last call only when its code matches.
    if (db != nullptr && sqlite3_extended_errcode(db) == rc) {
        return DbError::sqlite(rc, sqlite3_errmsg(db));
    }
    // The general text for the code, which needs no handle.
    return DbError::sqlite(rc, sqlite3_errstr(rc));
}

// Returns a view into the caller's text, empty when it is all blanks. Serves both the cache key
// and the check for text after a statement.
std::string_view trim_ascii_space(std::string_view s) {
    const auto is_space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!s.empty() && is_space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_space(s.back()))
        s.remove_suffix(1);
    return s;
}

const char* storage_class_name(int type) {
    switch (type) {
        case SQLITE_INTEGER:
            return "Integer";
        case SQLITE_FLOAT:
            return "Real";
        case SQLITE_TEXT:
            return "Text";
        case SQLITE_BLOB:
            return "Blob";
        default:
            return "Null";
    }
}

// Accepts exactly one statement. "SELECT 1; -- note" passes, "SELECT 1; SELECT 2" is refused, and
// the second one is never run.
std::expected<Statement, DbError> prepare_one(sqlite3* db, std::string_view sql) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    // The length is passed because a string_view need not end in NUL; tail is set to the first
    // byte after the compiled statement.
    const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, &tail);
    if (rc != SQLITE_OK)
        return std::unexpected(error_of(db, rc));
    // Owned before the checks below, so their early returns finalize it.
    Statement stmt(raw, db);
    // SQLite reports success with no statement for text that is blank or only a comment.
    if (raw == nullptr)
        return std::unexpected(DbError::database("Query is empty"));
    const std::string_view rest(tail, static_cast<std::size_t>(sql.data() + sql.size() - tail));
    if (!trim_ascii_space(rest).empty()) {
        // Only another real statement counts; a trailing comment is harmless.
        sqlite3_stmt* next = nullptr;
        const int rc2 =
            sqlite3_prepare_v2(db, rest.data(), static_cast<int>(rest.size()), &next, nullptr);
        sqlite3_finalize(next);
        // Text that does not compile counts as a second statement as well, so stray words after
        // the semicolon are refused.
        if (rc2 != SQLITE_OK || next != nullptr) {
            return std::unexpected(DbError::database("Multiple statements provided"));
        }
    }
    return stmt;
}

}  // namespace

// ---- Statement

Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), db_(other.db_) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    // Without this test a self-move would finalize the statement and then keep the dead handle.
    if (this != &other) {
        sqlite3_finalize(stmt_);
        stmt_ = std::exchange(other.stmt_, nullptr);
        db_ = other.db_;
    }
    return *this;
}

Statement::~Statement() {
    // Finalizing null does nothing, so a moved-from or released statement needs no special case.
    sqlite3_finalize(stmt_);
}

// The caller takes over the handle and has to finalize it.
sqlite3_stmt* Statement::release() {
    return std::exchange(stmt_, nullptr);
}

// Needs a new or reset statement, since SQLite refuses to bind once stepping has begun. The count
// is checked because SQLite would treat a parameter left unbound as NULL without an error.
std::expected<void, DbError> Statement::bind(const Params& params) {
    // This is the highest parameter number, so ?1 used twice still takes one value.
    const int expected = sqlite3_bind_parameter_count(stmt_);
    if (static_cast<std::size_t>(expected) != params.size()) {
        return std::unexpected(DbError::database(
            fmt::format("Wrong number of parameters passed to query. Got {}, needed {}",
                        params.size(), expected)));
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        // SQLite counts parameters from 1: params[0] is ?1.
        const int index = static_cast<int>(i) + 1;
        int rc = SQLITE_OK;
        const auto& v = params[i].get();
        if (const auto* n = std::get_if<std::int64_t>(&v)) {
            rc = sqlite3_bind_int64(stmt_, index, *n);
        } else if (const auto* s = std::get_if<std::string>(&v)) {
            // SQLITE_TRANSIENT makes SQLite copy the text, so params may be gone before the
            // statement is stepped.
            rc = sqlite3_bind_text64(stmt_, index, s->data(), s->size(), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
        } else {
            rc = sqlite3_bind_null(stmt_, index);
        }
        if (rc != SQLITE_OK)
            return std::unexpected(error_of(db_, rc));
    }
    return {};
}

// True means a row is ready, and its columns can be read until the next step or reset; false means
// the statement has finished.
std::expected<bool, DbError> Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    return std::unexpected(error_of(db_, rc));
}

// The code from the reset is ignored because it only repeats a failure step() has already
// returned. A reset keeps the bound values, so they are cleared separately and cannot reach the
// next use.
void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int Statement::column_count() const {
    return sqlite3_column_count(stmt_);
}

std::string Statement::column_name(int col) const {
    const char* name = sqlite3_column_name(stmt_, col);
    return name != nullptr ? std::string(name) : std::string();
}

// The readers ask for the type before they fetch, because SQLite no longer defines it after
// converting a value.
int Statement::column_type(int col) const {
    return sqlite3_column_type(stmt_, col);
}

// Gives for example "Invalid column type Null at index: 2, name: email".
DbError Statement::type_error(int col) const {
    return DbError::database(fmt::format("Invalid column type {} at index: {}, name: {}",
                                         storage_class_name(column_type(col)), col,
                                         column_name(col)));
}

// Strict on purpose of the stored type: SQLite itself would turn NULL or unreadable text into 0,
// which here is an error.
std::expected<std::int64_t, DbError> Statement::read_int64(int col) const {
    if (column_type(col) != SQLITE_INTEGER)
        return std::unexpected(type_error(col));
    return sqlite3_column_int64(stmt_, col);
}

std::expected<std::optional<std::int64_t>, DbError> Statement::read_optional_int64(int col) const {
    if (column_type(col) == SQLITE_NULL)
        return std::optional<std::int64_t>();
    if (column_type(col) != SQLITE_INTEGER)
        return std::unexpected(type_error(col));
    return std::optional<std::int64_t>(sqlite3_column_int64(stmt_, col));
}

std::expected<std::string, DbError> Statement::read_text(int col) const {
    if (column_type(col) != SQLITE_TEXT)
        return std::unexpected(type_error(col));
    // The text is fetched before its size, so that the size is that of the UTF-8 form. The pointer
    // holds only until the next step, hence the returned string of its own.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col));
    return utf8_lossy(std::string_view(text, size));
}

std::expected<std::optional<std::string>, DbError> Statement::read_optional_text(int col) const {
    if (column_type(col) == SQLITE_NULL)
        return std::optional<std::string>();
    auto text = read_text(col);
    if (!text)
        return std::unexpected(std::move(text).error());
    return std::optional<std::string>(std::move(*text));
}

// Accepts integers too, since a numeric result may arrive as either: 7 reads as 7.0.
std::expected<double, DbError> Statement::read_double(int col) const {
    const int type = column_type(col);
    if (type != SQLITE_FLOAT && type != SQLITE_INTEGER)
        return std::unexpected(type_error(col));
    return sqlite3_column_double(stmt_, col);
}

// ---- Statement cache

class StatementCache {
  public:
    explicit StatementCache(sqlite3* db) : db_(db) {}

    // A leased statement leaves the list, so two leases of the same text never share one cursor;
    // the second compiles its own. The text must match exactly apart from blanks at its ends.
    std::expected<CachedStatement, DbError> take(std::string_view sql) {
        std::string key(trim_ascii_space(sql));
        const auto it = std::find_if(entries_.begin(), entries_.end(),
                                     [&](const Entry& e) { return e.key == key; });
        if (it != entries_.end()) {
            Statement stmt = std::move(it->stmt);
            entries_.erase(it);
            return CachedStatement(this, std::move(key), std::move(stmt));
        }
        auto stmt = prepare_one(db_, key);
        if (!stmt)
            return std::unexpected(std::move(stmt).error());
        return CachedStatement(this, std::move(key), std::move(*stmt));
    }

    void give_back(std::string key, Statement stmt) {
        // Also ends a SELECT that was not read to its end, which would otherwise keep its read
        // open while the statement sits in the cache.
        stmt.reset();
        // A second lease of the same text may have come back first; keep one.
        std::erase_if(entries_, [&](const Entry& e) { return e.key == key; });
        // The newest goes to the front, so the loop below drops the statements unused for longest,
        // finalizing them.
        entries_.push_front(Entry{std::move(key), std::move(stmt)});
        while (entries_.size() > Connection::STATEMENT_CACHE_CAPACITY)
            entries_.pop_back();
    }

    void clear() { entries_.clear(); }

  private:
    struct Entry {
        std::string key;
        Statement stmt;
    };
    sqlite3* db_;
    std::list<Entry> entries_;  // most recently used first
};

CachedStatement::~CachedStatement() {
    // A lease whose statement was moved away has nothing to return.
    if (cache_ != nullptr && stmt_.raw() != nullptr) {
        cache_->give_back(std::move(key_), std::move(stmt_));
    }
}

// ---- Connection

struct Connection::Impl {
    explicit Impl(sqlite3* handle) : db(handle), cache(handle) {}
    ~Impl() {
        // Statements first: a connection with live statements does not close.
        cache.clear();
        // The cache member would be destroyed only after this body, hence the explicit clear. If a
        // statement from prepare() is still alive, SQLite puts off the real close until it is
        // finalized.
        sqlite3_close_v2(db);
    }
    sqlite3* db;
    StatementCache cache;
};

Connection::Connection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Moving passes on the pointer and leaves Impl where it is, so the cache address held by open
// leases stays valid.
Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&&) noexcept = default;
Connection::~Connection() = default;

namespace {

std::expected<sqlite3*, DbError> open_handle(const char* path, int flags) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path, &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        DbError error = db != nullptr ? DbError::sqlite(rc, sqlite3_errmsg(db))
                                      : DbError::sqlite(rc, sqlite3_errstr(rc));
        // SQLite usually hands back a handle even when opening fails, and it must be closed; its
        // message is read first because closing frees it.
        sqlite3_close_v2(db);
        return std::unexpected(std::move(error));
    }
    // error_of() compares against the extended code and depends on this.
    sqlite3_extended_result_codes(db, 1);
    // A locked database is retried for up to 5 seconds before the call fails as busy.
    sqlite3_busy_timeout(db, 5000);
    // SQLite's default page cache (2 MiB) holds less than a busy customer's
    // documents, which every read of the customer sums: with 16 MiB the next
    // read finds them in memory. Pages are taken only as they are read.
    sqlite3_exec(db, "PRAGMA cache_size = -16384", nullptr, nullptr, nullptr);
    return db;
}

}  // namespace

// Creates the file when it does not exist, and reads a path starting with "file:" as a URI.
std::expected<Connection, DbError> Connection::open(const std::string& path) {
    auto db = open_handle(path.c_str(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                            SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
    if (!db)
        return std::unexpected(std::move(db).error());
    return Connection(std::make_unique<Impl>(*db));
}

// A missing file is an error here, as nothing is created.
std::expected<Connection, DbError> Connection::open_read_only(const std::filesystem::path& path) {
    auto db = open_handle(path.c_str(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    if (!db)
        return std::unexpected(std::move(db).error());
    return Connection(std::make_unique<Impl>(*db));
}

// Runs the statements in turn and stops at the first failure. Those already run keep their effect
// unless the caller has a transaction to roll back.
std::expected<void, DbError> Connection::execute_batch(const std::string& sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(impl_->db, sql.c_str(), nullptr, nullptr, &message);
    if (rc == SQLITE_OK)
        return {};
    DbError error =
        DbError::sqlite(rc, message != nullptr ? std::string(message) : sqlite3_errstr(rc));
    // The message was allocated by SQLite, so it is freed here once the error has its own copy.
    sqlite3_free(message);
    return std::unexpected(std::move(error));
}

std::expected<Statement, DbError> Connection::prepare(std::string_view sql) {
    return prepare_one(impl_->db, sql);
}

// The SQL text is the key, so values belong in parameters: text with values written into it would
// compile anew for each value and push out useful entries.
std::expected<CachedStatement, DbError> Connection::cached(std::string_view sql) {
    return impl_->cache.take(sql);
}

bool Connection::in_transaction() const {
    // SQLite leaves autocommit mode between BEGIN and the end of the transaction, and returns to
    // it also when it rolls back by itself after an error.
    return sqlite3_get_autocommit(impl_->db) == 0;
}

std::int64_t Connection::last_insert_rowid() const {
    return sqlite3_last_insert_rowid(impl_->db);
}

// Counts the rows of the latest INSERT, UPDATE or DELETE; an updated row counts even if its values
// stay the same.
std::int64_t Connection::changes() const {
    return sqlite3_changes64(impl_->db);
}

// Meaningful only right after the failing call, before another one on this handle replaces it.
DbError Connection::last_error() const {
    return DbError::sqlite(sqlite3_extended_errcode(impl_->db), sqlite3_errmsg(impl_->db));
}

// The handle stays owned by the connection and must not be closed by the caller.
sqlite3* Connection::raw() const {
    return impl_->db;
}

}  // namespace tv_db
