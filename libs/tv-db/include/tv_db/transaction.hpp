#pragma once

#include <expected>
#include <functional>
#include <type_traits>
#include <utility>

#include "tv_db/connection.hpp"
#include "tv_db/error.hpp"

// Debug and sanitizer builds check that a store step written for its caller's
// transaction really runs inside one (Transaction::connection).
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__)
#define TV_DB_CHECK_TRANSACTIONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TV_DB_CHECK_TRANSACTIONS 1
#endif
#endif

namespace tv_db {

// The one transaction guard: "BEGIN DEFERRED" on begin, "COMMIT" on commit, and
// "ROLLBACK" when it ends uncommitted or its commit fails. A rollback is issued
// only while the connection is still inside a transaction (SQLite may already
// have ended it), and its own failure is ignored so the first error is the one
// the caller returns.
class Transaction {
  public:
    [[nodiscard]] static std::expected<Transaction, DbError> begin(Connection& conn);
    // "BEGIN IMMEDIATE": takes the write lock at once (waiting out the busy
    // timeout), so what the transaction reads first cannot be changed by
    // another process before it writes.
    [[nodiscard]] static std::expected<Transaction, DbError> begin_immediate(Connection& conn);

    Transaction(Transaction&& other) noexcept;
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    ~Transaction();

    [[nodiscard]] std::expected<void, DbError> commit();

    // The connection, for a store step that takes the caller's Transaction&
    // (payments::check, documents::save …): the type says the caller commits.
    // Checked builds abort when the transaction is over or something committed
    // it behind the guard's back.
    [[nodiscard]] Connection& connection() const;

  private:
    explicit Transaction(Connection& conn) : conn_(&conn) {}
    [[nodiscard]] static std::expected<Transaction, DbError> start(Connection& conn,
                                                                   const char* begin_sql);
    void rollback();

    Connection* conn_;  // null once finished
};

// Rolls back an open transaction, ignoring a failure of the rollback itself.
void rollback_if_open(Connection& conn);

// Runs a store step that works in its caller's transaction (documents::save)
// in a transaction of its own: committed when the step succeeds, rolled back
// when it fails. A function object, so it can go through SharedConnection::run:
//   state.db.run(tv_db::in_transaction, tv_db::documents::save, business_id, id, input)
inline constexpr struct InTransaction {
    template <class Step, class... Args>
    auto operator()(Connection& conn, Step&& step, Args&&... args) const
        -> std::invoke_result_t<Step, Transaction&, Args...> {
        auto tx = Transaction::begin(conn);
        if (!tx)
            return std::unexpected(std::move(tx).error());
        auto result = std::invoke(std::forward<Step>(step), *tx, std::forward<Args>(args)...);
        if (!result)
            return result;
        if (auto committed = tx->commit(); !committed)
            return std::unexpected(std::move(committed).error());
        return result;
    }
} in_transaction{};

}  // namespace tv_db
