#include <fmt/format.h>

#include "reports/common.hpp"
#include "tv_core/try.hpp"
#include "tv_db/document_reads.hpp"
#include "tv_db/reports.hpp"

namespace tv_db::reports {

namespace {

// These three leave out balances of 0, which add nothing to a sum or a count
// of positive balances; so they read the small index of open invoices.
// Outstanding sums balances of every sign, as the customers' balances, the
// aging report and the list of unpaid invoices do. The overdue figures count
// the invoices the list shows as overdue, by its own rule: a positive balance
// and a due date that is a real day before today.
const std::string OUTSTANDING = fmt::format(
    "SELECT COALESCE(SUM(total-paid_total-credited_total),0) FROM documents d WHERE "
    "business_id=?1 AND currency=?2 AND kind='invoice' AND {} AND {}",
    ISSUED_FILTER, detail::NONZERO_BALANCE);
const std::string OVERDUE = fmt::format(
    "SELECT COALESCE(SUM(total-paid_total-credited_total),0) FROM documents d WHERE "
    "business_id=?1 AND currency=?2 AND kind='invoice' AND due_date < ?3 AND ({}) = 'overdue' "
    "AND {}",
    documents::invoice_status_sql("?3"), detail::NONZERO_BALANCE);
const std::string OVERDUE_COUNT = fmt::format(
    "SELECT COUNT(*) FROM documents d WHERE business_id=?1 AND kind='invoice' AND "
    "due_date < ?2 AND ({}) = 'overdue' AND {}",
    documents::invoice_status_sql("?2"), detail::NONZERO_BALANCE);
const std::string DRAFT_COUNT =
    "SELECT COUNT(*) FROM documents WHERE business_id=?1 AND status='draft'";
const std::string OPEN_QUOTES =
    "SELECT COUNT(*) FROM documents WHERE business_id=?1 AND kind='quote' AND status='sent' AND "
    "(valid_until IS NULL OR valid_until >= ?2)";
// Each month statement also sums what it read from the first of this month
// and of this year on (window sums over the groups, so an overflow is still
// SQLite's): the month's and the year's figures come from the same pass.
// Payments count whatever the kind and status of their document, and none of
// them bounds the dates from above.
constexpr std::string_view SINCE_COLUMNS =
    "SUM(SUM(CASE WHEN {0}>=?4 THEN {1} ELSE 0 END)) OVER (), "
    "SUM(SUM(CASE WHEN {0}>=?5 THEN {1} ELSE 0 END)) OVER ()";

std::string since_columns(std::string_view date, std::string_view amount) {
    return fmt::format(fmt::runtime(SINCE_COLUMNS), date, amount);
}

const std::string MONTH_INVOICED = fmt::format(
    "SELECT substr(issue_date,1,7), SUM(total), {} FROM documents d WHERE business_id=?1 AND "
    "currency=?2 AND kind='invoice' AND {} AND issue_date>=?3 GROUP BY 1",
    since_columns("issue_date", "total"), ISSUED_FILTER);
// Each payment of the year looks up its document's currency: through the
// narrow (id, currency) index rather than the wide table rows, which push the
// page cache out. SQLite would take the rowid unless told.
const std::string MONTH_RECEIVED = fmt::format(
    "SELECT substr(p.date,1,7), SUM(p.amount), {} FROM payments p JOIN documents d "
    "INDEXED BY idx_documents_currency ON "
    "d.id=p.document_id WHERE p.business_id=?1 AND d.currency=?2 AND p.date>=?3 GROUP BY 1",
    since_columns("p.date", "p.amount"));
const std::string MONTH_EXPENSES = fmt::format(
    "SELECT substr(date,1,7), SUM(amount), {} FROM expenses WHERE business_id=?1 AND "
    "currency=?2 AND date>=?3 GROUP BY 1",
    since_columns("date", "amount"));

// The five largest sums are found before any customer is read, instead of
// joining every invoice of the year to its customer. Every document has its
// customer (a customer with documents cannot be deleted), so the join drops
// nothing either way.
const std::string TOP_CUSTOMERS = fmt::format(
    "SELECT c.id, c.name, t.total FROM (SELECT d.customer_id, SUM(d.total) AS total "
    "FROM documents d\n"
    "          WHERE d.business_id=?1 AND d.currency=?2 AND d.kind='invoice' AND {} AND "
    "d.issue_date>=?3 GROUP BY d.customer_id ORDER BY total DESC LIMIT 5) t "
    "JOIN customers c ON c.id=t.customer_id ORDER BY t.total DESC",
    ISSUED_FILTER);

// The distinct currencies of the business's documents. It steps from each
// code to the next one through idx_documents_business_currency instead of
// reading every document; the rows come in ascending order.
const std::string CURRENCIES =
    "WITH RECURSIVE codes(code) AS (SELECT (SELECT MIN(currency) FROM documents WHERE "
    "business_id=?1) UNION ALL SELECT (SELECT MIN(currency) FROM documents WHERE business_id=?1 "
    "AND currency > codes.code) FROM codes WHERE codes.code IS NOT NULL) "
    "SELECT code AS currency FROM codes WHERE code IS NOT NULL";

constexpr std::int64_t RECENT_ROWS = 8;
constexpr std::int64_t OVERDUE_ROWS = 8;

std::string month_key(const tv_core::Date& date) {
    return fmt::format("{:04}-{:02}", date.year(), date.month());
}

std::expected<tv_core::Date, DbError> date_or_error(
    std::expected<tv_core::Date, tv_core::CoreError> date) {
    if (!date)
        return std::unexpected(DbError::message(date.error().message));
    return *date;
}

struct Period {
    tv_core::Date today;
    tv_core::Date month_start;
    tv_core::Date year_start;
};

std::expected<Period, DbError> current_period() {
    const tv_core::Date today = tv_core::today();
    return Period{today,
                  TV_TRY(date_or_error(tv_core::Date::from_ymd(today.year(), today.month(), 1))),
                  TV_TRY(date_or_error(tv_core::Date::from_ymd(today.year(), 1, 1)))};
}

// The five single figures, in the order they are read.
std::expected<void, DbError> add_figures(Connection& conn, nlohmann::json& out,
                                         std::int64_t business_id, const std::string& currency,
                                         const Period& p) {
    const std::string today = date_text(p.today);
    const struct {
        const char* key;
        const std::string& sql;
        Params params;
    } figures[] = {
        {"outstanding", OUTSTANDING, {business_id, currency}},
        {"overdue", OVERDUE, {business_id, currency, today}},
        {"overdue_count", OVERDUE_COUNT, {business_id, today}},
        {"draft_count", DRAFT_COUNT, {business_id}},
        {"open_quotes", OPEN_QUOTES, {business_id, today}},
    };
    for (const auto& figure : figures)
        out[figure.key] = TV_TRY(query_scalar(conn, figure.sql, figure.params));
    return {};
}

// Three grouped statements fill the twelve months, months after today's
// dropped, and give the month's and the year's figures beside them.
std::expected<MonthMap, DbError> monthly(const MonthContext& context, nlohmann::json& out) {
    MonthMap months;
    for (int i = 0; i < 12; ++i)
        months[month_key(TV_TRY(date_or_error(context.window_start.add_months(i))))] = {};
    const struct {
        const std::string& sql;
        std::int64_t MonthTotals::*field;
        const char* month_figure;
        const char* year_figure;
    } series[] = {
        {MONTH_INVOICED, &MonthTotals::invoiced, "invoiced_month", nullptr},
        {MONTH_RECEIVED, &MonthTotals::received, "received_month", "received_year"},
        {MONTH_EXPENSES, &MonthTotals::expenses, "expenses_month", nullptr},
    };
    for (const auto& s : series) {
        const MonthSeries read = TV_TRY(query_month_totals(context, s.sql));
        for (const auto& [key, amount] : read.months) {
            if (auto it = months.find(key); it != months.end())
                it->second.*s.field = amount;
        }
        out[s.month_figure] = read.since_month;
        if (s.year_figure != nullptr)
            out[s.year_figure] = read.since_year;
    }
    return months;
}

}  // namespace

std::expected<std::int64_t, DbError> query_scalar(Connection& conn, std::string_view sql,
                                                  const Params& params) {
    return query_row(conn, sql, params, first_int64);
}

std::string date_text(const tv_core::Date& date) {
    return date.to_string();
}

std::expected<MonthSeries, DbError> query_month_totals(const MonthContext& context,
                                                       std::string_view sql) {
    auto stmt = TV_TRY(context.conn.cached(sql));
    TV_TRY(stmt->bind({context.business_id, context.currency, date_text(context.window_start),
                       date_text(context.month_start), date_text(context.year_start)}));
    MonthSeries series;
    while (TV_TRY(stmt->step())) {
        series.months.emplace_back(TV_TRY(stmt->read_text(0)), TV_TRY(stmt->read_int64(1)));
        series.since_month = TV_TRY(stmt->read_int64(2));
        series.since_year = TV_TRY(stmt->read_int64(3));
    }
    return series;
}

nlohmann::json month_rows(const MonthMap& months) {
    nlohmann::json rows = nlohmann::json::array();
    for (const auto& [key, totals] : months) {
        rows.push_back({{"month", key},
                        {"invoiced", totals.invoiced},
                        {"received", totals.received},
                        {"expenses", totals.expenses}});
    }
    return rows;
}

std::vector<std::string> collect_currencies(const JsonRows& rows) {
    std::vector<std::string> codes;
    for (const auto& row : rows) {
        const auto it = row.find("currency");
        if (it != row.end() && it->is_string())
            codes.push_back(it->get<std::string>());
    }
    return codes;
}

std::expected<nlohmann::json, DbError> dashboard(Connection& conn, std::int64_t business_id,
                                                 const std::string& currency) {
    nlohmann::json out = nlohmann::json::object();
    const Period period = TV_TRY(current_period());
    TV_TRY(add_figures(conn, out, business_id, currency, period));
    const MonthContext context{conn,
                               business_id,
                               currency,
                               TV_TRY(date_or_error(period.month_start.add_months(-11))),
                               period.month_start,
                               period.year_start};
    out["monthly"] = month_rows(TV_TRY(monthly(context, out)));
    out["top_customers"] = TV_TRY(
        query_json(conn, TOP_CUSTOMERS, {business_id, currency, date_text(period.year_start)}));
    const JsonRows currency_rows = TV_TRY(query_json_by_id(conn, CURRENCIES, business_id));
    documents::ListFilter recent;
    recent.limit = RECENT_ROWS;
    out["recent"] = TV_TRY(documents::list(conn, business_id, recent));
    out["overdue_list"] = TV_TRY(documents::list_overdue(conn, business_id, OVERDUE_ROWS));
    out["currencies"] = collect_currencies(currency_rows);
    out["currency"] = currency;
    return out;
}

}  // namespace tv_db::reports
