#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "tv_core/json_text.hpp"
#include "tv_core/payment_input.hpp"
#include "tv_db/connection.hpp"
#include "tv_db/error.hpp"
#include "tv_db/read_rows.hpp"
#include "tv_db/rows.hpp"
#include "tv_db/transaction.hpp"

// Recording and listing payments.
namespace tv_db::payments {

struct PaymentCheck {
    std::int64_t balance = 0;  // open balance without the edited payment; may be negative
    std::string number;        // the invoice's number
};

// Whether a payment may be recorded against the document: it must be an
// invoice that is not void. Runs inside the caller's lock and transaction, so
// the balance holds until the caller writes the payment. `payment_id` is the
// payment being edited, left out of the balance.
[[nodiscard]] std::expected<PaymentCheck, DbError> check(Transaction& tx, std::int64_t business_id,
                                                         std::int64_t document_id,
                                                         std::optional<std::int64_t> payment_id);

// The business's payments with invoice number, currency and customer, newest
// date first, then highest id; absent filters match everything.
[[nodiscard]] std::expected<JsonRows, DbError> list(Connection& conn, std::int64_t business_id,
                                                    const std::optional<std::string>& from,
                                                    const std::optional<std::string>& to,
                                                    std::optional<std::int64_t> customer_id);
// The same rows as one JSON text, for a reply that only passes them on.
[[nodiscard]] std::expected<tv_core::json::Written, DbError> list_text(
    Connection& conn, std::int64_t business_id, const std::optional<std::string>& from,
    const std::optional<std::string>& to, std::optional<std::int64_t> customer_id);
inline constexpr AddedMember LIST_ADDS[] = {
    {"invoice_number", TEXT},
    {"currency", TEXT},
    {"customer_name", TEXT},
    {"customer_id", NUMBER},
};
inline constexpr ReadRow LIST_ROW{"PaymentListRow", "PaymentRow", {}, LIST_ADDS};
// One customer's payments as its detail shows them, in the list's order, as one
// JSON array text appended to `out`: each row the list's row with only
// CUSTOMER_COLUMNS.
[[nodiscard]] std::expected<void, DbError> append_customer_list(Connection& conn,
                                                                std::int64_t business_id,
                                                                std::int64_t customer_id,
                                                                std::string& out);
inline constexpr std::string_view CUSTOMER_COLUMNS[] = {
    "id", "document_id", "date", "method", "reference", "amount", "invoice_number", "currency",
};
inline constexpr ReadRow CUSTOMER_ROW{"CustomerPaymentRow", "PaymentListRow", CUSTOMER_COLUMNS};

// The payment commands check the amount and the date; add, update and remove
// each run one transaction of their own and end with the invoice's totals
// recomputed.

// Records the payment against the invoice within its balance; a draft invoice
// becomes sent. Returns the payment's id.
[[nodiscard]] std::expected<std::int64_t, DbError> add(Connection& conn, std::int64_t business_id,
                                                       std::int64_t document_id,
                                                       const tv_core::PaymentInput& input);
// The same in the caller's transaction, for a caller that writes many at once.
[[nodiscard]] std::expected<std::int64_t, DbError> record(Transaction& tx, std::int64_t business_id,
                                                          std::int64_t document_id,
                                                          const tv_core::PaymentInput& input);

// Changes the payment, within the balance without its old amount.
[[nodiscard]] std::expected<void, DbError> update(Connection& conn, std::int64_t business_id,
                                                  std::int64_t payment_id,
                                                  const tv_core::PaymentInput& input);

[[nodiscard]] std::expected<void, DbError> remove(Connection& conn, std::int64_t business_id,
                                                  std::int64_t payment_id);

// How many payments are recorded against the document.
[[nodiscard]] std::expected<std::int64_t, DbError> count(Connection& conn,
                                                         std::int64_t document_id);

}  // namespace tv_db::payments
