#include <algorithm>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>
#include <sqlite3.h>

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

// Every issued invoice whose balance is not settled, of either sign: a
// negative one (a negative invoice, or one paid past its total) is owed to
// the customer and lowers what the customer owes, as in the customer's
// balance and the dashboard's outstanding figure.
const std::string OPEN_INVOICES = fmt::format(
    "SELECT d.customer_id, c.name AS customer_name, d.currency, d.due_date, "
    "d.total-d.paid_total-d.credited_total AS balance\n"
    "FROM documents d JOIN customers c ON c.id=d.customer_id\n"
    "WHERE d.business_id=?1 AND d.kind='invoice' AND {} AND {}",
    ISSUED_FILTER, detail::NONZERO_BALANCE);

const std::string SALES_BY_CUSTOMER = fmt::format(
    "SELECT c.id AS customer_id, c.name AS customer_name, d.currency, COUNT(*) AS invoices,\n"
    "SUM(d.total - d.tax_total) AS net, SUM(d.tax_total) AS tax, SUM(d.total) AS total, "
    "SUM(d.paid_total) AS paid\n"
    "FROM documents d JOIN customers c ON c.id=d.customer_id\n"
    "WHERE d.business_id=?1 AND d.kind='invoice' AND {} AND d.issue_date BETWEEN ?2 AND ?3\n"
    "GROUP BY c.id, d.currency ORDER BY total DESC",
    ISSUED_FILTER);

// Each line with what it and its document come to without tax, after the
// document discount.
const std::string INVOICE_LINES = fmt::format(
    "SELECT COALESCE(NULLIF(l.name,''), '(no name)') AS name, d.currency, l.quantity, "
    "l.total-l.tax_total, l.document_id, d.total-d.tax_total "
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
    // What the business owes is never overdue, as only positive balances are
    // on the dashboard and in the invoice list.
    if (integer_member(row, "balance").value_or(0) < 0)
        return &Buckets::current;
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

// One sold line: the index of its kind, its document's and its net amount.
struct SoldLine {
    std::size_t kind = 0;
    std::size_t document = 0;
    std::int64_t net = 0;
};

// What a document's lines must come to: its own net, which Sales by customer
// and the tax summary count; and what its lines' own nets come to.
struct SoldDocument {
    std::int64_t net = 0;
    std::int64_t lines_net = 0;
};

// The period's lines in statement order. A year holds many lines of few kinds
// and documents, so this stays small where row objects of every line would not.
struct SoldLines {
    std::vector<LineKind> kinds;
    std::vector<SoldDocument> documents;
    std::vector<SoldLine> lines;
};

// A difference of two stored amounts: past what an integer holds, SQLite gives
// a real number.
std::expected<std::int64_t, DbError> read_net(const Statement& stmt, int col) {
    auto net = stmt.read_int64(col);
    if (!net && stmt.column_type(col) == SQLITE_FLOAT)
        return std::unexpected(DbError::message("Amount is too large"));
    return net;
}

std::expected<SoldLines, DbError> read_sold_lines(Connection& conn, std::int64_t business_id,
                                                  const std::string& from, const std::string& to) {
    auto stmt = TV_TRY(conn.cached(INVOICE_LINES));
    TV_TRY(stmt->bind({business_id, from, to}));
    SoldLines sold;
    std::unordered_map<LineKind, std::size_t, LineKindHash> index;
    // A document's lines come one after another: it is looked up, and its net
    // read, at its first; one met again later is found in the map.
    std::unordered_map<std::int64_t, std::size_t> document_index;
    std::optional<std::int64_t> last_document;
    std::size_t document = 0;
    while (TV_TRY(stmt->step())) {
        LineKind kind{detail::text_or_empty(*stmt, 0), detail::text_or_empty(*stmt, 1),
                      std::nullopt};
        if (auto quantity = stmt->read_text(2))
            kind.quantity = std::move(*quantity);
        const auto [it, added] = index.try_emplace(std::move(kind), sold.kinds.size());
        if (added)
            sold.kinds.push_back(it->first);
        if (const std::int64_t id = TV_TRY(stmt->read_int64(4)); id != last_document) {
            last_document = id;
            const auto [doc, first] = document_index.try_emplace(id, sold.documents.size());
            if (first)
                sold.documents.push_back({TV_TRY(read_net(*stmt, 5)), 0});
            document = doc->second;
        }
        const std::int64_t net = TV_TRY(read_net(*stmt, 3));
        TV_TRY(detail::accumulate(sold.documents[document].lines_net, net));
        sold.lines.push_back({it->second, document, net});
    }
    return sold;
}

// Each line's net share, so that a document's lines add up to its own net. The
// stored lines already do, but where the tax is rounded once for the whole
// document the lines' taxes differ from it by a few cents; that difference is
// shared over the lines by their nets, as the document discount is.
std::expected<void, DbError> share_rounding(SoldLines& sold) {
    std::unordered_map<std::size_t, std::vector<std::size_t>> off;  // document → its lines
    for (std::size_t i = 0; i < sold.lines.size(); ++i) {
        const SoldDocument& doc = sold.documents[sold.lines[i].document];
        if (doc.lines_net != doc.net)
            off[sold.lines[i].document].push_back(i);
    }
    for (const auto& [document, lines] : off) {
        const SoldDocument& doc = sold.documents[document];
        std::vector<std::int64_t> weights;
        for (const std::size_t line : lines)
            weights.push_back(std::max<std::int64_t>(sold.lines[line].net, 0));
        const std::int64_t difference = TV_TRY(tv_core::money::sub(doc.net, doc.lines_net));
        const std::vector<std::int64_t> shares = tv_core::money::allocate(difference, weights);
        for (std::size_t k = 0; k < lines.size(); ++k)
            TV_TRY(detail::accumulate(sold.lines[lines[k]].net, shares[k]));
    }
    return {};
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
    SoldLines sold = TV_TRY(read_sold_lines(conn, business_id, from, to));
    TV_TRY(share_rounding(sold));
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
    for (const SoldLine& line : sold.lines) {
        ItemTotals& item = *item_of[line.kind];
        auto sum = item.quantity.checked_add(quantity_of[line.kind]);
        if (!sum)
            return std::unexpected(DbError::message("Quantity total is too large"));
        item.quantity = *sum;
        TV_TRY(detail::accumulate(item.amount, line.net));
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
