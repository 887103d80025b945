#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "tv_db/connection.hpp"
#include "tv_db/error.hpp"
#include "tv_db/read_rows.hpp"
#include "tv_db/rows.hpp"

// The e-mail log: one row per document or statement e-mail, written once at
// the end of an attempt and never changed.
namespace tv_db::email_log {

struct Entry {
    std::int64_t business_id = 0;
    std::optional<std::int64_t> document_id;  // none for a statement
    std::optional<std::int64_t> customer_id;
    std::string kind;     // the document's kind, or "statement"
    std::string to_addr;  // the recipients joined with ", "
    std::string subject;
    std::string status;  // "sent" or "failed"
    std::optional<std::string> error;
};

// Adds the row; sent_at is the time of writing (UTC). Runs in no transaction
// of its own.
[[nodiscard]] std::expected<void, DbError> insert(Connection& conn, const Entry& entry);

// The business's newest 200 rows, newest first, each with the number of its
// document and the name of its customer (null when there is none any more).
[[nodiscard]] std::expected<JsonRows, DbError> list(Connection& conn, std::int64_t business_id);
inline constexpr AddedMember LIST_ADDS[] = {
    {"document_number", nullable(TEXT)},
    {"customer_name", nullable(TEXT)},
};
inline constexpr ReadRow LIST_ROW{"EmailLogListRow", "EmailLogRow", {}, LIST_ADDS};

}  // namespace tv_db::email_log
