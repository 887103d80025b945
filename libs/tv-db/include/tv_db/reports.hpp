#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tv_core/date.hpp"
#include "tv_db/connection.hpp"
#include "tv_db/error.hpp"
#include "tv_db/read_rows.hpp"
#include "tv_db/rows.hpp"

// The dashboard figures and the reports, per currency and never converted
// between currencies. Periods are "YYYY-MM-DD" texts compared as text, both
// ends included.
namespace tv_db::reports {

// Which documents count as issued, everywhere a figure is made. It is SQL
// text naming the documents table as `d`, put verbatim into the "{}" of fixed
// statement templates; nothing from input ever takes that place.
inline constexpr std::string_view ISSUED_FILTER = "d.status NOT IN ('draft','void')";

// The first column of the first row; it must be an SQLite INTEGER, so a sum
// that turned REAL fails rather than being rounded.
[[nodiscard]] std::expected<std::int64_t, DbError> query_scalar(Connection& conn,
                                                                std::string_view sql,
                                                                const Params& params);

// "YYYY-MM-DD".
[[nodiscard]] std::string date_text(const tv_core::Date& date);

struct MonthTotals {
    std::int64_t invoiced = 0;
    std::int64_t received = 0;
    std::int64_t expenses = 0;
};
// Keyed by "YYYY-MM", so key order is calendar order.
using MonthMap = std::map<std::string, MonthTotals>;

// What the three month statements bind: ?1 business id, ?2 currency, ?3 the
// window start, ?4 the first of this month, ?5 the first of this year (both
// on or after the window start).
struct MonthContext {
    Connection& conn;
    std::int64_t business_id;
    std::string_view currency;
    tv_core::Date window_start;
    tv_core::Date month_start;
    tv_core::Date year_start;
};

// A month statement's rows: (month key, amount) per row, the first column
// TEXT, the second INTEGER; and the sums of every row it read dated from
// this month's and this year's first day on (columns 3 and 4, the same on
// every row; 0 without rows). The one pass over the window gives both.
struct MonthSeries {
    std::vector<std::pair<std::string, std::int64_t>> months;
    std::int64_t since_month = 0;
    std::int64_t since_year = 0;
};
[[nodiscard]] std::expected<MonthSeries, DbError> query_month_totals(const MonthContext& context,
                                                                     std::string_view sql);

// One {month, invoiced, received, expenses} object per month, oldest first.
[[nodiscard]] nlohmann::json month_rows(const MonthMap& months);

// The text `currency` of each row, in row order; other rows are skipped.
[[nodiscard]] std::vector<std::string> collect_currencies(const JsonRows& rows);

// The dashboard object for the currency, without `recurring_upcoming`, read
// under the caller's one hold of the lock: no write falls between its figures.
[[nodiscard]] std::expected<nlohmann::json, DbError> dashboard(Connection& conn,
                                                               std::int64_t business_id,
                                                               const std::string& currency);

struct ProfitLoss {
    std::int64_t income = 0;
    std::int64_t expenses = 0;
};
using ProfitLossMap = std::map<std::string, ProfitLoss>;

// One {currency, income, expenses, profit} row per currency, in currency order.
[[nodiscard]] std::expected<JsonRows, DbError> profit_loss_rows(const ProfitLossMap& totals);

inline constexpr AddedMember PROFIT_LOSS_MEMBERS[] = {
    {"currency", TEXT},
    {"income", NUMBER},
    {"expenses", NUMBER},
    {"profit", NUMBER},
};
inline constexpr ReadRow PROFIT_LOSS_ROW{"ProfitLossRow", "", {}, PROFIT_LOSS_MEMBERS};

// A figure summed here that leaves 64 bits fails with "Amount is too large".
[[nodiscard]] std::expected<JsonRows, DbError> profit_loss_report(Connection& conn,
                                                                  std::int64_t business_id,
                                                                  const std::string& from,
                                                                  const std::string& to);
// Every issued invoice whose balance is not 0, by days past due today (a
// negative balance is never past due); no period.
[[nodiscard]] std::expected<JsonRows, DbError> aging_report(Connection& conn,
                                                            std::int64_t business_id);
inline constexpr AddedMember AGING_MEMBERS[] = {
    {"customer_id", NUMBER}, {"customer_name", TEXT}, {"currency", TEXT},
    {"current", NUMBER},     {"d1_30", NUMBER},       {"d31_60", NUMBER},
    {"d61_90", NUMBER},      {"d90_plus", NUMBER},    {"total", NUMBER},
};
inline constexpr ReadRow AGING_ROW{"AgingRow", "", {}, AGING_MEMBERS};

[[nodiscard]] std::expected<JsonRows, DbError> sales_by_customer_report(Connection& conn,
                                                                        std::int64_t business_id,
                                                                        const std::string& from,
                                                                        const std::string& to);
inline constexpr AddedMember SALES_BY_CUSTOMER_MEMBERS[] = {
    {"customer_id", NUMBER}, {"customer_name", TEXT}, {"currency", TEXT}, {"invoices", NUMBER},
    {"net", NUMBER},         {"tax", NUMBER},         {"total", NUMBER},  {"paid", NUMBER},
};
inline constexpr ReadRow SALES_BY_CUSTOMER_ROW{
    "SalesByCustomerRow", "", {}, SALES_BY_CUSTOMER_MEMBERS};

// A quantity sum that leaves the decimal range fails with "Quantity total is too large".
[[nodiscard]] std::expected<JsonRows, DbError> sales_by_item_report(Connection& conn,
                                                                    std::int64_t business_id,
                                                                    const std::string& from,
                                                                    const std::string& to);
// The quantity is the exact decimal text.
inline constexpr AddedMember SALES_BY_ITEM_MEMBERS[] = {
    {"name", TEXT}, {"currency", TEXT}, {"quantity", TEXT}, {"amount", NUMBER}, {"lines", NUMBER},
};
inline constexpr ReadRow SALES_BY_ITEM_ROW{"SalesByItemRow", "", {}, SALES_BY_ITEM_MEMBERS};

[[nodiscard]] std::expected<JsonRows, DbError> expenses_by_category_report(Connection& conn,
                                                                           std::int64_t business_id,
                                                                           const std::string& from,
                                                                           const std::string& to);
inline constexpr AddedMember EXPENSES_BY_CATEGORY_MEMBERS[] = {
    {"category", TEXT}, {"currency", TEXT}, {"count", NUMBER}, {"amount", NUMBER}, {"tax", NUMBER},
};
inline constexpr ReadRow EXPENSES_BY_CATEGORY_ROW{
    "ExpensesByCategoryRow", "", {}, EXPENSES_BY_CATEGORY_MEMBERS};

// {from, rows, to, totals}: the stored tax breakdowns of issued invoices less
// those of issued credit notes.
[[nodiscard]] std::expected<nlohmann::json, DbError> tax_summary_report(Connection& conn,
                                                                        std::int64_t business_id,
                                                                        const std::string& from,
                                                                        const std::string& to);
// A rate's row: its rate as the stored text.
inline constexpr AddedMember TAX_SUMMARY_ROW_MEMBERS[] = {
    {"currency", TEXT}, {"name", TEXT}, {"rate", TEXT}, {"tax", NUMBER}, {"taxable", NUMBER},
};
inline constexpr ReadRow TAX_SUMMARY_ROW{"TaxSummaryRow", "", {}, TAX_SUMMARY_ROW_MEMBERS};
inline constexpr AddedMember TAX_SUMMARY_TOTAL_MEMBERS[] = {
    {"currency", TEXT}, {"documents", NUMBER}, {"gross", NUMBER}, {"net", NUMBER}, {"tax", NUMBER},
};
inline constexpr ReadRow TAX_SUMMARY_TOTAL{"TaxSummaryTotal", "", {}, TAX_SUMMARY_TOTAL_MEMBERS};
inline constexpr AddedMember TAX_SUMMARY_MEMBERS[] = {
    {"from", TEXT},
    {"rows", row_list("TaxSummaryRow")},
    {"to", TEXT},
    {"totals", row_list("TaxSummaryTotal")},
};
inline constexpr ReadRow TAX_SUMMARY{"TaxSummary", "", {}, TAX_SUMMARY_MEMBERS};

// Largest integer `amount` first, stable; rows without one go last.
void sort_rows_by_amount(JsonRows& rows);

}  // namespace tv_db::reports
