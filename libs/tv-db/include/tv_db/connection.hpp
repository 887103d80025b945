#pragma once

#include <concepts>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tv_db/error.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace tv_db {

// One bound parameter: NULL, an integer or a text. Flags bind as 1 or 0 and an
// absent optional as NULL.
class Value {
  public:
    Value(std::nullopt_t) {}
    template <std::integral T>
    Value(T v) : v_(static_cast<std::int64_t>(v)) {}
    Value(std::string v) : v_(std::move(v)) {}
    Value(std::string_view v) : v_(std::string(v)) {}
    Value(const char* v) : v_(std::string(v)) {}
    Value(const std::optional<std::string>& v) {
        if (v)
            v_ = *v;
    }
    template <std::integral T>
    Value(const std::optional<T>& v) {
        if (v)
            v_ = static_cast<std::int64_t>(*v);
    }

    [[nodiscard]] bool is_null() const { return std::holds_alternative<std::monostate>(v_); }
    [[nodiscard]] const std::variant<std::monostate, std::int64_t, std::string>& get() const {
        return v_;
    }

  private:
    std::variant<std::monostate, std::int64_t, std::string> v_;
};

using Params = std::vector<Value>;

// The parameters of `head` followed by those of `tail`, for statements that
// bind a shared run of values after some of their own.
[[nodiscard]] inline Params concat(Params head, const Params& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// A prepared statement. Move-only; finalised when destroyed.
class Statement {
  public:
    Statement() = default;
    Statement(sqlite3_stmt* stmt, sqlite3* db) : stmt_(stmt), db_(db) {}
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Binds ?1, ?2, ... in order; the count must match the statement's.
    [[nodiscard]] std::expected<void, DbError> bind(const Params& params);
    // True while a row is ready to read, false once the statement is done.
    [[nodiscard]] std::expected<bool, DbError> step();
    void reset();

    [[nodiscard]] int column_count() const;
    [[nodiscard]] std::string column_name(int col) const;
    // The column's storage class: SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or
    // SQLITE_NULL.
    [[nodiscard]] int column_type(int col) const;

    // Typed reads refuse a value of another storage class (NULL included,
    // except in the optional forms), so a schema drift shows as an error
    // rather than as a silently converted value.
    [[nodiscard]] std::expected<std::int64_t, DbError> read_int64(int col) const;
    [[nodiscard]] std::expected<std::optional<std::int64_t>, DbError> read_optional_int64(
        int col) const;
    [[nodiscard]] std::expected<std::string, DbError> read_text(int col) const;
    [[nodiscard]] std::expected<std::optional<std::string>, DbError> read_optional_text(
        int col) const;
    // Accepts INTEGER too; SQLite hands out whole REAL values as integers.
    [[nodiscard]] std::expected<double, DbError> read_double(int col) const;

    [[nodiscard]] sqlite3_stmt* raw() const { return stmt_; }
    [[nodiscard]] sqlite3_stmt* release();

  private:
    [[nodiscard]] DbError type_error(int col) const;

    sqlite3_stmt* stmt_ = nullptr;
    sqlite3* db_ = nullptr;
};

class StatementCache;

// A statement lent by the connection's cache; it goes back, reset and with its
// bindings cleared, when the lease ends. The connection must outlive it.
class CachedStatement {
  public:
    CachedStatement(StatementCache* cache, std::string key, Statement stmt)
        : cache_(cache), key_(std::move(key)), stmt_(std::move(stmt)) {}
    CachedStatement(CachedStatement&& other) noexcept = default;
    CachedStatement& operator=(CachedStatement&&) = delete;
    ~CachedStatement();

    Statement& operator*() { return stmt_; }
    Statement* operator->() { return &stmt_; }

  private:
    StatementCache* cache_;
    std::string key_;
    Statement stmt_;
};

// An RAII SQLite connection with its cache of prepared statements.
class Connection {
  public:
    // The live database: read-write, created when missing, URI file names,
    // without SQLite's own mutex (the shared connection's lock serialises all
    // use), extended result codes and a busy timeout of 5000 ms.
    [[nodiscard]] static std::expected<Connection, DbError> open(const std::string& path);
    // A file opened only to be read: nothing is created or changed, and the
    // name is taken as a plain path, never as a URI.
    [[nodiscard]] static std::expected<Connection, DbError> open_read_only(
        const std::filesystem::path& path);

    Connection(Connection&&) noexcept;
    Connection& operator=(Connection&&) noexcept;
    ~Connection();

    // Runs every statement of the text in order; rows are ignored.
    [[nodiscard]] std::expected<void, DbError> execute_batch(const std::string& sql);
    // A fresh statement, finalised by its owner. Refuses a second statement.
    [[nodiscard]] std::expected<Statement, DbError> prepare(std::string_view sql);
    // A statement from the cache of 16 (least recently used dropped first),
    // keyed by the text without its surrounding white space.
    [[nodiscard]] std::expected<CachedStatement, DbError> cached(std::string_view sql);

    // True while a transaction is open on the connection.
    [[nodiscard]] bool in_transaction() const;
    [[nodiscard]] std::int64_t last_insert_rowid() const;
    [[nodiscard]] std::int64_t changes() const;
    // The connection's last error as a database error.
    [[nodiscard]] DbError last_error() const;

    [[nodiscard]] sqlite3* raw() const;

    static constexpr std::size_t STATEMENT_CACHE_CAPACITY = 16;

  private:
    struct Impl;
    explicit Connection(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace tv_db
