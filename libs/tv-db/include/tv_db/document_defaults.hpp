#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tv_db/connection.hpp"
#include "tv_db/error.hpp"
#include "tv_db/transaction.hpp"

// Documents that start from something other than what the user typed.
namespace tv_db::documents {

// What a new document of the kind starts with in the editor (dates from today,
// the customer's currency, language and exemption, the business's modes, texts
// and default rate, and a preview of the next number, which reserves nothing).
[[nodiscard]] std::expected<nlohmann::json, DbError> defaults(
    Connection& conn, std::int64_t business_id, std::string_view kind,
    std::optional<std::int64_t> customer_id);

// Saves a new draft of `kind` copied from a stored document (as load returns
// it), dated today, numbered afresh and without links; returns its id. Runs
// inside the caller's lock and transaction.
[[nodiscard]] std::expected<std::int64_t, DbError> to_input(Transaction& tx,
                                                            std::int64_t business_id,
                                                            const nlohmann::json& document,
                                                            std::string_view kind);

// Copies the document as a new draft of its own kind, in one transaction of its own.
[[nodiscard]] std::expected<std::int64_t, DbError> duplicate(Connection& conn,
                                                             std::int64_t business_id,
                                                             std::int64_t document_id);

// Saves the quote as a new invoice and links the two, the quote marked
// "converted"; a quote converted before gives its invoice again. One
// transaction of its own; returns the invoice's id.
[[nodiscard]] std::expected<std::int64_t, DbError> convert_quote(Connection& conn,
                                                                 std::int64_t business_id,
                                                                 std::int64_t quote_id);

// Saves a credit note copied from the invoice, its reference the invoice's
// number. One transaction of its own; returns the credit note's id.
[[nodiscard]] std::expected<std::int64_t, DbError> create_credit_note(Connection& conn,
                                                                      std::int64_t business_id,
                                                                      std::int64_t invoice_id);

}  // namespace tv_db::documents
