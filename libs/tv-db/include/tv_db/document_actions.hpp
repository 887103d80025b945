#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "tv_db/connection.hpp"
#include "tv_db/error.hpp"

// A document's status actions and its deletion. Each runs one transaction of
// its own; the document commands check the status word first.
namespace tv_db::documents {

// Writes the status (a first "sent" also stamps sent_at) and logs "status:{}".
// Voiding refuses a document with payments and removes its credit
// applications, so a void document settles nothing.
[[nodiscard]] std::expected<void, DbError> set_status(Connection& conn, std::int64_t business_id,
                                                      std::int64_t document_id,
                                                      const std::string& status);

// Deletes a draft invoice, a quote or a credit note without payments; the
// quote it came from can be converted again and the documents its credit
// applications named get their totals recomputed.
[[nodiscard]] std::expected<void, DbError> remove(Connection& conn, std::int64_t business_id,
                                                  std::int64_t document_id);

}  // namespace tv_db::documents
