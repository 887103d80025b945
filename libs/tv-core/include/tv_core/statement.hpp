#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "tv_core/date.hpp"
#include "tv_core/error.hpp"

namespace tv_core {

// One item that moves a customer's balance; amounts in minor units of the statement's currency.
struct StatementEntry {
    Date date;
    std::string kind;  // "invoice" and "credit_note" sort first on a date; payments use "payment"
    std::string reference;
    std::string description;
    std::int64_t debit = 0;   // raises what the customer owes
    std::int64_t credit = 0;  // lowers it
    bool operator==(const StatementEntry&) const = default;
};

struct StatementRow : StatementEntry {
    std::int64_t balance = 0;  // the running balance after this row
    bool operator==(const StatementRow&) const = default;
};

struct Statement {
    Date from;
    Date to;
    std::int64_t opening_balance = 0;  // everything dated before `from`
    std::vector<StatementRow> rows;    // dated from `from` to `to`, both included
    std::int64_t total_debits = 0;
    std::int64_t total_credits = 0;
    std::int64_t closing_balance = 0;
};

// Orders the entries by date, then invoice, credit note, anything else, then reference (byte
// order), keeping the given order among equals. Entries after `to` count nowhere. A balance or
// total that leaves the signed 64-bit range is "Amount is too large" rather than a wrapped figure.
[[nodiscard]] std::expected<Statement, CoreError> build_statement(
    std::vector<StatementEntry> entries, Date from, Date to);

}  // namespace tv_core
