#pragma once

#include <cstdint>
#include <expected>

#include "tv_db/error.hpp"
#include "tv_db/shared_connection.hpp"

// Applying credit notes to invoices. Both operations lock the shared connection
// and run one transaction of their own.
namespace tv_db::documents {

// Applies `amount` (minor units) of the credit note to the invoice, within
// what is left of both.
[[nodiscard]] std::expected<void, DbError> apply_credit_note(const SharedConnection& db,
                                                             std::int64_t business_id,
                                                             std::int64_t credit_note_id,
                                                             std::int64_t invoice_id,
                                                             std::int64_t amount);

// Removes one application and recomputes both documents' totals.
[[nodiscard]] std::expected<void, DbError> delete_credit_application(const SharedConnection& db,
                                                                     std::int64_t application_id);

}  // namespace tv_db::documents
