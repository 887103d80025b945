#pragma once

#include <cstdint>
#include <expected>
#include <vector>

#include "tv_db/connection.hpp"
#include "tv_db/error.hpp"

// What the document, payment and credit commands share about money settled
// on a document. Both run on the caller's locked connection and transaction.
namespace commands::docs {

// Recomputes paid_total and credited_total of the document from its rows.
[[nodiscard]] std::expected<void, tv_db::DbError> refresh_totals(tv_db::Connection& conn,
                                                                 std::int64_t document_id);

// The documents on the other side of the document's credit applications, in
// the order the applications were made (a document may appear more than once).
[[nodiscard]] std::expected<std::vector<std::int64_t>, tv_db::DbError> credit_counterparts(
    tv_db::Connection& conn, std::int64_t document_id);

// How many payments are recorded against the document.
[[nodiscard]] std::expected<std::int64_t, tv_db::DbError> payment_count(tv_db::Connection& conn,
                                                                        std::int64_t document_id);

}  // namespace commands::docs
