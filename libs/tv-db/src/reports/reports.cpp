#include <algorithm>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "reports/common.hpp"
#include "tv_core/json_members.hpp"
#include "tv_core/money.hpp"
#include "tv_core/try.hpp"
#include "tv_db/reports.hpp"
#include "tv_db/text.hpp"

namespace tv_db::reports {

namespace {

const std::string INVOICE_INCOME = fmt::format(
    "SELECT currency, SUM(total - tax_total) FROM documents d WHERE business_id=?1 AND "
    "kind='invoice' AND {} AND issue_date BETWEEN ?2 AND ?3 GROUP BY 1",
    ISSUED_FILTER);
const std::string CREDIT_NOTE_INCOME = fmt::format(
    "SELECT currency, SUM(total - tax_total) FROM documents d WHERE business_id=?1 AND "
    "kind='credit_note' AND {} AND issue_date BETWEEN ?2 AND ?3 GROUP BY 1",
    ISSUED_FILTER);
const std::string NET_EXPENSES =
    "SELECT currency, SUM(amount - tax_amount) FROM expenses WHERE business_id=?1 AND date "
    "BETWEEN ?2 AND ?3 GROUP BY 1";

const std::string OPEN_INVOICES = fmt::format(
    "SELECT d.customer_id, c.name AS customer_name, d.currency, d.due_date, "
    "d.total-d.paid_total-d.credited_total AS balance\n"
    "FROM documents d JOIN customers c ON c.id=d.customer_id\n"
    "WHERE d.business_id=?1 AND d.kind='invoice' AND {} AND "
    "d.total-d.paid_total-d.credited_total > 0 AND {}",
    ISSUED_FILTER, detail::NONZERO_BALANCE);

const std::string SALES_BY_CUSTOMER = fmt::format(
    "SELECT c.id AS customer_id, c.name AS customer_name, d.currency, COUNT(*) AS invoices,\n"
    "SUM(d.total - d.tax_total) AS net, SUM(d.tax_total) AS tax, SUM(d.total) AS total, "
    "SUM(d.paid_total) AS paid\n"
    "FROM documents d JOIN customers c ON c.id=d.customer_id\n"
    "WHERE d.business_id=?1 AND d.kind='invoice' AND {} AND d.issue_date BETWEEN ?2 AND ?3\n"
    "GROUP BY c.id, d.currency ORDER BY total DESC",
    ISSUED_FILTER);

const std::string INVOICE_LINES = fmt::format(
    "SELECT COALESCE(NULLIF(l.name,''), '(no name)') AS name, d.currency, l.quantity, l.amount "
    "FROM document_lines l JOIN documents d ON d.id=l.document_id\n"
    "WHERE d.business_id=?1 AND d.kind='invoice' AND {} AND d.issue_date BETWEEN ?2 AND ?3",
    ISSUED_FILTER);

const std::string EXPENSES_BY_CATEGORY =
    "SELECT COALESCE(c.name, 'Uncategorised') AS category, e.currency, COUNT(*) AS count, "
    "SUM(e.amount) AS amount, SUM(e.tax_amount) AS tax\n"
    "FROM expenses e LEFT JOIN expense_categories c ON c.id=e.category_id\n"
    "WHERE e.business_id=?1 AND e.date BETWEEN ?2 AND ?3 GROUP BY 1, 2 ORDER BY amount DESC";

// ---- aging

struct Buckets {
    std::int64_t current = 0;
    std::int64_t d1_30 = 0;
    std::int64_t d31_60 = 0;
    std::int64_t d61_90 = 0;
    std::int64_t d90_plus = 0;
    std::int64_t total = 0;
};

// Customer name, customer id, currency: byte order of the name first.
using tv_core::json::integer_member;
using tv_core::json::text_member;

using AgingKey = std::tuple<std::string, std::int64_t, std::string>;

std::int64_t Buckets::*bucket_for(const nlohmann::json& row, const tv_core::Date& today) {
    // No due date, or one that is no date, is not yet due.
    const auto due_text = text_member(row, "due_date");
    if (!due_text)
        return &Buckets::current;
    const auto due = tv_core::Date::parse(*due_text);
    if (!due)
        return &Buckets::current;
    const std::int64_t days = today.days_since_epoch() - due->days_since_epoch();
    if (days <= 0)
        return &Buckets::current;
    if (days <= 30)
        return &Buckets::d1_30;
    if (days <= 60)
        return &Buckets::d31_60;
    if (days <= 90)
        return &Buckets::d61_90;
    return &Buckets::d90_plus;
}

// ---- sales by item

struct ItemTotals {
    tv_core::Decimal quantity;
    std::int64_t amount = 0;
    std::int64_t lines = 0;
};

// What a line adds to its row: a column that is not text counts as the empty
// text, the quantity then as none.
struct LineKind {
    std::string name;
    std::string currency;
    std::optional<std::string> quantity;
    bool operator==(const LineKind&) const = default;
};

struct LineKindHash {
    std::size_t operator()(const LineKind& k) const {
        const std::hash<std::string> text;
        std::size_t h = text(k.name);
        h = h * 31 + text(k.currency);
        return h * 31 + (k.quantity ? text(*k.quantity) : 0);
    }
};

// The period's lines in statement order, each as the index of its kind and
// its amount (0 when not an integer). A year holds many lines of few kinds,
// so this stays small where row objects of every line would not.
struct SoldLines {
    std::vector<LineKind> kinds;
    std::vector<std::pair<std::size_t, std::int64_t>> lines;
};

std::expected<SoldLines, DbError> read_sold_lines(Connection& conn, std::int64_t business_id,
                                                  const std::string& from, const std::string& to) {
    auto stmt = TV_TRY(conn.cached(INVOICE_LINES));
    TV_TRY(stmt->bind({business_id, from, to}));
    SoldLines sold;
    std::unordered_map<LineKind, std::size_t, LineKindHash> index;
    while (TV_TRY(stmt->step())) {
        LineKind kind{detail::text_or_empty(*stmt, 0), detail::text_or_empty(*stmt, 1),
                      std::nullopt};
        if (auto quantity = stmt->read_text(2))
            kind.quantity = std::move(*quantity);
        const auto [it, added] = index.try_emplace(std::move(kind), sold.kinds.size());
        if (added)
            sold.kinds.push_back(it->first);
        sold.lines.emplace_back(it->second, detail::integer_or_zero(*stmt, 3));
    }
    return sold;
}

// Plain decimal text without trailing fractional zeros; zero is "0".
std::string quantity_text(const tv_core::Decimal& quantity) {
    return quantity.normalized().to_string();
}

}  // namespace

std::expected<JsonRows, DbError> profit_loss_rows(const ProfitLossMap& totals) {
    JsonRows rows;
    for (const auto& [currency, figures] : totals) {
        const std::int64_t profit = TV_TRY(tv_core::money::sub(figures.income, figures.expenses));
        rows.push_back({{"currency", currency},
                        {"income", figures.income},
                        {"expenses", figures.expenses},
                        {"profit", profit}});
    }
    return rows;
}

std::expected<JsonRows, DbError> profit_loss_report(Connection& conn, std::int64_t business_id,
                                                    const std::string& from,
                                                    const std::string& to) {
    const Params params = {business_id, from, to};
    ProfitLossMap totals;
    for (const auto& [currency, net] :
         TV_TRY(detail::text_amount_rows(conn, INVOICE_INCOME, params)))
        TV_TRY(detail::accumulate(totals[currency].income, net));
    for (const auto& [currency, net] :
         TV_TRY(detail::text_amount_rows(conn, CREDIT_NOTE_INCOME, params))) {
        auto& income = totals[currency].income;
        income = TV_TRY(tv_core::money::sub(income, net));
    }
    for (const auto& [currency, net] : TV_TRY(detail::text_amount_rows(conn, NET_EXPENSES, params)))
        TV_TRY(detail::accumulate(totals[currency].expenses, net));
    return profit_loss_rows(totals);
}

std::expected<JsonRows, DbError> aging_report(Connection& conn, std::int64_t business_id) {
    const tv_core::Date today = tv_core::today();
    const JsonRows open = TV_TRY(query_json_by_id(conn, OPEN_INVOICES, business_id));
    std::map<AgingKey, Buckets> owed;
    for (const auto& row : open) {
        const std::int64_t balance = integer_member(row, "balance").value_or(0);
        Buckets& buckets = owed[{text_member(row, "customer_name").value_or(""),
                                 integer_member(row, "customer_id").value_or(0),
                                 text_member(row, "currency").value_or("")}];
        TV_TRY(detail::accumulate(buckets.*bucket_for(row, today), balance));
        TV_TRY(detail::accumulate(buckets.total, balance));
    }
    JsonRows rows;
    for (const auto& [key, b] : owed) {
        const auto& [name, customer_id, currency] = key;
        rows.push_back({{"customer_id", customer_id},
                        {"customer_name", name},
                        {"currency", currency},
                        {"current", b.current},
                        {"d1_30", b.d1_30},
                        {"d31_60", b.d31_60},
                        {"d61_90", b.d61_90},
                        {"d90_plus", b.d90_plus},
                        {"total", b.total}});
    }
    return rows;
}

std::expected<JsonRows, DbError> sales_by_customer_report(Connection& conn,
                                                          std::int64_t business_id,
                                                          const std::string& from,
                                                          const std::string& to) {
    return query_json(conn, SALES_BY_CUSTOMER, {business_id, from, to});
}

std::expected<JsonRows, DbError> sales_by_item_report(Connection& conn, std::int64_t business_id,
                                                      const std::string& from,
                                                      const std::string& to) {
    const SoldLines sold = TV_TRY(read_sold_lines(conn, business_id, from, to));
    // Lines group by their name exactly as stored, per currency; each adds
    // its quantity exactly, in statement order.
    std::map<std::pair<std::string, std::string>, ItemTotals> items;
    std::vector<ItemTotals*> item_of;
    std::vector<tv_core::Decimal> quantity_of;
    for (const LineKind& kind : sold.kinds) {
        item_of.push_back(&items[{kind.name, kind.currency}]);
        // Saves store the decimal text they read; an unreadable one counts as 0.
        quantity_of.push_back(
            kind.quantity
                ? tv_core::money::parse_decimal_lenient(*kind.quantity).value_or(tv_core::Decimal())
                : tv_core::Decimal());
    }
    for (const auto& [kind, amount] : sold.lines) {
        ItemTotals& item = *item_of[kind];
        auto sum = item.quantity.checked_add(quantity_of[kind]);
        if (!sum)
            return std::unexpected(DbError::message("Quantity total is too large"));
        item.quantity = *sum;
        TV_TRY(detail::accumulate(item.amount, amount));
        ++item.lines;
    }
    JsonRows rows;
    for (const auto& [key, item] : items) {
        rows.push_back({{"name", key.first},
                        {"currency", key.second},
                        {"quantity", quantity_text(item.quantity)},
                        {"amount", item.amount},
                        {"lines", item.lines}});
    }
    sort_rows_by_amount(rows);
    return rows;
}

std::expected<JsonRows, DbError> expenses_by_category_report(Connection& conn,
                                                             std::int64_t business_id,
                                                             const std::string& from,
                                                             const std::string& to) {
    return query_json(conn, EXPENSES_BY_CATEGORY, {business_id, from, to});
}

void sort_rows_by_amount(JsonRows& rows) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const nlohmann::json& a, const nlohmann::json& b) {
                         const auto x = integer_member(a, "amount");
                         const auto y = integer_member(b, "amount");
                         if (!y)
                             return x.has_value();
                         return x && *x > *y;
                     });
}

}  // namespace tv_db::reports
