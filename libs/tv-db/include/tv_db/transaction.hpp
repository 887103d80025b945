#pragma once

#include <expected>

#include "tv_db/connection.hpp"
#include "tv_db/error.hpp"

namespace tv_db {

// The one transaction guard: "BEGIN DEFERRED" on begin, "COMMIT" on commit, and
// "ROLLBACK" when it ends uncommitted or its commit fails. A rollback is issued
// only while the connection is still inside a transaction (SQLite may already
// have ended it), and its own failure is ignored so the first error is the one
// the caller returns.
class Transaction {
  public:
    [[nodiscard]] static std::expected<Transaction, DbError> begin(Connection& conn);

    Transaction(Transaction&& other) noexcept;
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    ~Transaction();

    [[nodiscard]] std::expected<void, DbError> commit();

  private:
    explicit Transaction(Connection& conn) : conn_(&conn) {}
    void rollback();

    Connection* conn_;  // null once finished
};

// Rolls back an open transaction, ignoring a failure of the rollback itself.
void rollback_if_open(Connection& conn);

}  // namespace tv_db
