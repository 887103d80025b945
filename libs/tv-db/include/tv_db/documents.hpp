#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tv_core/calc.hpp"
#include "tv_core/date.hpp"
#include "tv_core/decimal.hpp"
#include "tv_core/document_input.hpp"
#include "tv_db/connection.hpp"
#include "tv_db/error.hpp"
#include "tv_db/transaction.hpp"

// Saving quotes, invoices and credit notes, and their numbering. Everything
// here works on a connection the caller holds, inside the caller's transaction
// (a step that writes takes that Transaction&).
namespace tv_db::documents {

// Recomputes paid_total and credited_total of the document ?1 from its
// payments and credit applications; the only writer of those two columns.
extern const char* const REFRESH_TOTALS_SQL;

// Runs REFRESH_TOTALS_SQL for the document, in the caller's transaction: every
// change to its payments or credit applications ends with it.
[[nodiscard]] std::expected<void, DbError> refresh_totals(Transaction& tx,
                                                          std::int64_t document_id);

// How many counters the search for a free number tries before giving up: a
// pattern whose rendering ignores the counter would otherwise loop for ever.
inline constexpr int MAX_NUMBER_TRIES = 100'000;

struct NextNumber {
    std::string number;
    std::int64_t counter = 0;
};

// The text as people type numbers (tv_core::money::parse_decimal_lenient), as the page reads it;
// an invalid_decimal error when it does not read.
[[nodiscard]] std::expected<tv_core::Decimal, tv_core::CoreError> parse_decimal_field(
    std::string_view text);

// The calculation input for the document: the business's rates (archived too)
// and, where the input leaves them open, its price mode and tax rounding.
[[nodiscard]] std::expected<tv_core::calc::CalcInput, DbError> tax_context(
    Connection& conn, std::int64_t business_id, const tv_core::DocumentInput& input);

// The first free number of the kind's pattern from the kind's counter on.
// Nothing is reserved.
[[nodiscard]] std::expected<NextNumber, DbError> next_number(Connection& conn,
                                                             std::int64_t business_id,
                                                             std::string_view kind,
                                                             const tv_core::Date& issue_date);

// True when another document of the business and kind has the number
// (compared exactly); `except_id` leaves that document out.
[[nodiscard]] std::expected<bool, DbError> number_taken(Connection& conn, std::int64_t business_id,
                                                        std::string_view kind,
                                                        std::string_view number,
                                                        std::optional<std::int64_t> except_id);

// Raises the kind's next counter to counter + 1; it never goes down.
[[nodiscard]] std::expected<void, DbError> bump_sequence(Connection& conn, std::int64_t business_id,
                                                         std::string_view kind,
                                                         std::int64_t counter);

// The stored JSON texts of the tax list ({id,name,rate,compound}) and of the
// breakdown ({tax_id,name,rate,compound,base,amount}).
[[nodiscard]] std::expected<std::string, DbError> taxes_json(
    const std::vector<tv_core::calc::TaxRate>& taxes);
[[nodiscard]] std::expected<std::string, DbError> breakdown_json(
    const std::vector<tv_core::calc::TaxBreakdownEntry>& breakdown);

// The checks every document save makes before it reads anything, in the
// order the user is told about them: kind, customer, dates, currency.
[[nodiscard]] std::expected<void, DbError> check(const tv_core::DocumentInput& input);

// The figures of `check`: every line's quantity and price read as numbers, and no discount
// is negative. A recurring template is held to them when its profile is saved.
[[nodiscard]] std::expected<void, DbError> check_figures(const tv_core::DocumentInput& input);

// Creates the document (no id) or changes that document of the business, with
// its lines, totals and number; returns its id. A change may not take the
// total below what is settled on it (an invoice's payments and credit, a
// credit note's applied credit). Runs `check` first and refuses a customer,
// tax rate or link of another business, so every road that writes a document
// is held to the same rules. The caller commits.
[[nodiscard]] std::expected<std::int64_t, DbError> save(Transaction& tx, std::int64_t business_id,
                                                        std::optional<std::int64_t> document_id,
                                                        const tv_core::DocumentInput& input);

// A draft becomes sent, keeping a sent_at it already holds; a document in any
// other status is left as it is (and that is no error).
[[nodiscard]] std::expected<void, DbError> mark_draft_sent(Connection& conn,
                                                           std::int64_t document_id);

}  // namespace tv_db::documents
