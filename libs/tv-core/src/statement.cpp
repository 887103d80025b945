/*
 * Builds an account statement for a period from an unordered list of entries. The entries are
 * sorted first, those before the period are folded into the opening balance, and those inside it
 * become rows carrying a running balance. The last running balance is the closing one, and an
 * amount that does not fit makes the whole call fail.
 */
#include "tv_core/statement.hpp"

#include <algorithm>
#include <cstdint>
#include <tuple>

#include "tv_core/money.hpp"
#include "tv_core/try.hpp"

namespace tv_core {

namespace {

// Orders entries of the same date: invoices first, then credit notes, then everything else.
int kind_rank(const std::string& kind) {
    if (kind == "invoice")
        return 0;
    if (kind == "credit_note")
        return 1;
    return 2;
}

// The balance after the entry; only the balance itself must fit, not a step on the way.
std::expected<std::int64_t, CoreError> moved(std::int64_t balance, const StatementEntry& e) {
    const Int128 next = Int128{balance} + e.debit - e.credit;
    if (next < INT64_MIN || next > INT64_MAX)
        return std::unexpected(amount_too_large());
    return static_cast<std::int64_t>(next);
}

}  // namespace

std::expected<Statement, CoreError> build_statement(std::vector<StatementEntry> entries, Date from,
                                                    Date to) {
    // Entries equal in date, rank and reference keep their input order, so the running balances
    // come out the same each time.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const StatementEntry& a, const StatementEntry& b) {
                         return std::forward_as_tuple(a.date, kind_rank(a.kind), a.reference) <
                                std::forward_as_tuple(b.date, kind_rank(b.kind), b.reference);
                     });
    Statement s;
    s.from = from;
    s.to = to;
    for (const StatementEntry& e : entries)
        if (e.date < from)
            s.opening_balance = TV_TRY(moved(s.opening_balance, e));

    std::int64_t balance = s.opening_balance;
    for (StatementEntry& e : entries) {
        // Both ends of the period are included.
        if (e.date < from || e.date > to)
            continue;
        balance = TV_TRY(moved(balance, e));
        s.total_debits = TV_TRY(money::add(s.total_debits, e.debit));
        s.total_credits = TV_TRY(money::add(s.total_credits, e.credit));
        StatementRow row;
        // Moves the entry into the base part of the row. The balance and totals are taken before
        // this, and e is not read afterwards.
        static_cast<StatementEntry&>(row) = std::move(e);
        row.balance = balance;
        s.rows.push_back(std::move(row));
    }
    s.closing_balance = balance;
    return s;
}

}  // namespace tv_core
