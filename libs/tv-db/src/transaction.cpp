/*
 * Ties a SQLite transaction to an object: start opens it, commit ends it, and the destructor rolls
 * back whatever was not committed. A null conn_ marks an object that has ended or been moved from,
 * which makes a second rollback harmless.
 */
#include "tv_db/transaction.hpp"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "tv_core/try.hpp"

namespace tv_db {

void rollback_if_open(Connection& conn) {
    // SQLite can end a transaction by itself after some errors, and a ROLLBACK with none open
    // would fail.
    if (conn.in_transaction()) {
        // The caller returns the error that made it roll back, not this one.
        tv_core::ignore_result(conn.execute_batch("ROLLBACK"));
    }
}

std::expected<Transaction, DbError> Transaction::start(Connection& conn, const char* begin_sql) {
    if (auto begun = conn.execute_batch(begin_sql); !begun) {
        return std::unexpected(std::move(begun).error());
    }
    return Transaction(conn);
}

std::expected<Transaction, DbError> Transaction::begin(Connection& conn) {
    return start(conn, "BEGIN DEFERRED");
}

std::expected<Transaction, DbError> Transaction::begin_immediate(Connection& conn) {
    return start(conn, "BEGIN IMMEDIATE");
}

// The source gives up its connection, so only one of the two objects can end the transaction.
Transaction::Transaction(Transaction&& other) noexcept
    : conn_(std::exchange(other.conn_, nullptr)) {}

Transaction::~Transaction() {
    rollback();
}

void Transaction::rollback() {
    if (conn_ != nullptr) {
        rollback_if_open(*conn_);
        conn_ = nullptr;
    }
}

std::expected<void, DbError> Transaction::commit() {
    if (conn_ == nullptr)
        return std::unexpected(DbError::database("Transaction already ended"));
    auto committed = conn_->execute_batch("COMMIT");
    if (!committed) {
        // A failed COMMIT, for example on a busy database, can leave the transaction open, so it
        // is ended here before the error is returned.
        rollback();
        return committed;
    }
    conn_ = nullptr;
    return {};
}

Connection& Transaction::connection() const {
#ifdef TV_DB_CHECK_TRANSACTIONS
    if (conn_ == nullptr || !conn_->in_transaction()) {
        std::fputs("tv_db: a step that runs in its caller's transaction found none open\n", stderr);
        std::abort();
    }
#endif
    return *conn_;
}

}  // namespace tv_db
