#include "tv_core/statement.hpp"

#include <algorithm>
#include <tuple>

namespace tv_core {

namespace {

int kind_rank(const std::string& kind) {
    if (kind == "invoice")
        return 0;
    if (kind == "credit_note")
        return 1;
    return 2;
}

}  // namespace

Statement build_statement(std::vector<StatementEntry> entries, Date from, Date to) {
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
            s.opening_balance += e.debit - e.credit;

    std::int64_t balance = s.opening_balance;
    for (StatementEntry& e : entries) {
        if (e.date < from || e.date > to)
            continue;
        balance += e.debit - e.credit;
        s.total_debits += e.debit;
        s.total_credits += e.credit;
        StatementRow row;
        static_cast<StatementEntry&>(row) = std::move(e);
        row.balance = balance;
        s.rows.push_back(std::move(row));
    }
    s.closing_balance = balance;
    return s;
}

}  // namespace tv_core
