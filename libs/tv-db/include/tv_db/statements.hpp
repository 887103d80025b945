#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "tv_core/statement.hpp"
#include "tv_db/connection.hpp"
#include "tv_db/error.hpp"

// What a customer statement is made of, read under the caller's lock.
namespace tv_db::statements {

// Every issued invoice and credit note of the customer in the currency (not
// draft, not void), then every payment on any of the customer's documents in
// that currency, whatever their status: the entries of the whole history,
// since those before the period make its opening balance. Invoices are
// debits carrying their due date; credit notes and payments are credits, a
// payment describing itself as the paid document's number, '|' and the
// method. A row whose date does not read as YYYY-MM-DD is left out.
[[nodiscard]] std::expected<std::vector<tv_core::StatementEntry>, DbError> entries(
    Connection& conn, std::int64_t business_id, std::int64_t customer_id,
    const std::string& currency);

}  // namespace tv_db::statements
