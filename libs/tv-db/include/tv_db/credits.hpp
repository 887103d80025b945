#pragma once

#include <cstdint>
#include <expected>
#include <vector>

#include "tv_db/connection.hpp"
#include "tv_db/error.hpp"
#include "tv_db/transaction.hpp"

// Applying credit notes to invoices, and what the document commands need of
// the applications.
namespace tv_db::documents {

// Applies `amount` (minor units) of the credit note to the invoice, within
// what is left of both, in one transaction of its own.
[[nodiscard]] std::expected<void, DbError> apply_credit_note(Connection& conn,
                                                             std::int64_t business_id,
                                                             std::int64_t credit_note_id,
                                                             std::int64_t invoice_id,
                                                             std::int64_t amount);

// Removes one application of the business's documents and recomputes both
// documents' totals, in one transaction of its own.
[[nodiscard]] std::expected<void, DbError> delete_credit_application(Connection& conn,
                                                                     std::int64_t business_id,
                                                                     std::int64_t application_id);

// The documents on the other side of the document's credit applications, in
// the order the applications were made (a document may appear more than once).
[[nodiscard]] std::expected<std::vector<std::int64_t>, DbError> credit_counterparts(
    Connection& conn, std::int64_t document_id);

// Removes every application that names the document (a void document settles
// nothing) and recomputes the totals of both sides; in the caller's transaction.
[[nodiscard]] std::expected<void, DbError> remove_credit_applications(Transaction& tx,
                                                                      std::int64_t document_id);

}  // namespace tv_db::documents
