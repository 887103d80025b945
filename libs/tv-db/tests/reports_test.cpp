/*
 * Checks the report builders at two levels. The row helpers get small hand-made inputs and their
 * exact output is compared, down to the dumped JSON text. The tax summary runs against a migrated
 * in-memory database, and tax_rows_of works out the expected rows a second time from the same
 * stored text, so the two readings must agree. One document serves every breakdown text: its
 * breakdown_json is overwritten before each run.
 */
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "test_db.hpp"
#include "tv_db/reports.hpp"

namespace tv_db::reports {
namespace {

using nlohmann::json;
using testing::open_migrated;

// The two 9s come first as c, h, then the 5s as a, e, then -2 as f. The missing amount (b), the
// text "7" (d) and the fraction 1.5 (g) do not count as amounts, so they follow even the negative
// one and keep their input order.
TEST(SortRowsByAmount, LargestFirstKeepingTiesAndPuttingOddAmountsLast) {
    JsonRows rows = json::parse(R"([
        {"name":"a","amount":5},{"name":"b"},{"name":"c","amount":9},{"name":"d","amount":"7"},
        {"name":"e","amount":5},{"name":"f","amount":-2},{"name":"g","amount":1.5},
        {"name":"h","amount":9}])");
    sort_rows_by_amount(rows);
    std::string order;
    for (const json& row : rows)
        order += row["name"].get<std::string>();
    EXPECT_EQ(order, "chaefbdg");
}

// Null, absent and numeric currencies are skipped, but an empty string is still text and keeps its
// place between USD and EUR.
TEST(CollectCurrencies, TakesTextCodesInRowOrder) {
    const JsonRows rows =
        json::parse(R"([{"currency":"USD"},{"currency":null},{},{"currency":3},{"currency":""},
                       {"currency":"EUR"}])");
    EXPECT_EQ(collect_currencies(rows), (std::vector<std::string>{"USD", "", "EUR"}));
}

TEST(MonthRows, OneObjectPerMonthInKeyOrder) {
    // The three numbers are invoiced, received and expenses in that order, as the 1, 2, 3 of
    // February show in the dump. The later month is listed first to prove that the output follows
    // the key, and {} must give zeros rather than drop the month.
    const MonthMap months = {{"2025-02", {1, 2, 3}}, {"2024-12", {}}};
    EXPECT_EQ(month_rows(months).dump(),
              R"([{"expenses":0,"invoiced":0,"month":"2024-12","received":0},)"
              R"({"expenses":3,"invoiced":1,"month":"2025-02","received":2}])");
}

TEST(QueryScalar, TakesOnlyAnInteger) {
    Connection conn = open_migrated();
    EXPECT_EQ(query_scalar(conn, "SELECT ?1 + 1", {41}), 42);
    // SQLite could convert these values to an integer, but a fraction, a NULL and a numeric string
    // must each be reported as a database error.
    for (const char* sql : {"SELECT 1.5", "SELECT NULL", "SELECT '3'"}) {
        SCOPED_TRACE(sql);
        const auto value = query_scalar(conn, sql, {});
        // Stops here on a value, because calling error() on an expected that holds one is
        // undefined.
        ASSERT_FALSE(value.has_value());
        EXPECT_EQ(value.error().kind(), DbError::Kind::Database);
    }
    // A query without a row is a different error from a row of the wrong type.
    EXPECT_EQ(query_scalar(conn, "SELECT 1 WHERE 0", {}).error(), DbError::not_found());
}

TEST(ProfitLossRows, ProfitIsIncomeLessExpensesChecked) {
    // Each pair is income, then expenses: EUR gives 100 - 250 = -150, so a loss stays negative.
    // AUD comes first although it is passed second.
    EXPECT_EQ(json(*profit_loss_rows({{"EUR", {100, 250}}, {"AUD", {7, 0}}})).dump(),
              R"([{"currency":"AUD","expenses":0,"income":7,"profit":7},)"
              R"({"currency":"EUR","expenses":250,"income":100,"profit":-150}])");
    // INT64_MIN - 1 does not fit in 64 signed bits, so the whole call fails instead of returning a
    // wrapped profit.
    const auto overflow = profit_loss_rows({{"EUR", {INT64_MIN, 1}}});
    ASSERT_FALSE(overflow.has_value());
    EXPECT_EQ(overflow.error().text(), "Amount is too large");
}

// What the summary must make of a stored breakdown: the rules applied to its
// parsed JSON value, as any row object would give it.
json tax_rows_of(const std::string& text) {
    const auto value_of = [](const json& entry, const char* key) -> const json* {
        if (!entry.is_object() || !entry.contains(key))
            return nullptr;
        return &entry.at(key);
    };
    // Gives 0 for whatever is not an integer that fits 64 signed bits: a missing key, text, an
    // array, or a float such as 1.0 or 2e2.
    const auto integer_of = [&](const json& entry, const char* key) -> std::int64_t {
        const json* v = value_of(entry, key);
        if (v == nullptr || !v->is_number_integer())
            return 0;
        // The parser stores non-negative integers as unsigned, so this test must come before the
        // signed read below. Without it 18446744073709551615 would be read as -1 instead of
        // counting as 0.
        if (v->is_number_unsigned() && v->get<std::uint64_t>() > INT64_MAX)
            return 0;
        return v->get<std::int64_t>();
    };
    // Keyed by name, then rate, which also fixes the order of the rows. The sums are taxable
    // first, tax second, and start at zero when a key is first seen.
    std::map<std::tuple<std::string, std::string>, std::pair<std::int64_t, std::int64_t>> lines;
    // With exceptions off, malformed text gives a discarded value, which is not an array and so
    // leads to no rows.
    const json parsed = json::parse(text, nullptr, false);
    if (parsed.is_array()) {
        for (const json& entry : parsed) {
            const json* name = value_of(entry, "name");
            const json* rate = value_of(entry, "rate");
            // A line is made even for an entry that is no object: 1, null and {} all fall under
            // name "" and rate "0" with zero sums. Of a repeated key the parser keeps the last
            // value, so names A then B with rates "5" then 7 give B at rate "0".
            auto& [taxable, tax] =
                lines[{name && name->is_string() ? name->get<std::string>() : "",
                       rate && rate->is_string() ? rate->get<std::string>() : "0"}];
            taxable += integer_of(entry, "base");
            tax += integer_of(entry, "amount");
        }
    }
    json rows = json::array();
    for (const auto& [key, sums] : lines) {
        // The currency is fixed because the document these rows are compared with is in EUR.
        rows.push_back({{"currency", "EUR"},
                        {"name", std::get<0>(key)},
                        {"rate", std::get<1>(key)},
                        {"tax", sums.second},
                        {"taxable", sums.first}});
    }
    return rows;
}

TEST(TaxSummary, ReadsEveryShapeOfStoredBreakdownAsItsJsonValue) {
    SharedConnection db = testing::shared_migrated();
    {
        // The guard from lock() ends with this block, before db.run is called on the same
        // SharedConnection.
        auto conn = db.lock();
        ASSERT_TRUE(conn->execute_batch(
            "INSERT INTO businesses (id, name) VALUES (1, 'Shop');"
            "INSERT INTO customers (id, business_id, name) VALUES (1, 1, 'Ann');"
            "INSERT INTO documents (id, business_id, kind, number, status, customer_id, "
            "issue_date, currency) VALUES (1, 1, 'invoice', 'I-1', 'sent', 1, '2025-01-01', "
            "'EUR');"));
    }
    const char* const texts[] = {
        R"([{"tax_id":"1","name":"VAT","rate":"20","compound":false,"base":100,"amount":20}])",
        R"([{"name":"A","name":"B","rate":"5","rate":7,"base":1,"base":2,"amount":3}])",
        R"([{"name":"A","base":9,"name":null,"base":"x"}])",
        R"([{"name":{"name":"x","rate":"1"},"rate":["9"],"base":{"base":5},"amount":[1]}])",
        R"([1, "x", null, true, [1, {"name":"deep"}], {"name":"N","base":4}, {}])",
        // The largest amount a sum takes (2^53 - 1), beside a base beyond 64 signed bits.
        R"([{"name":"U","base":18446744073709551615,"amount":9007199254740991}])",
        R"([{"name":"Neg","base":-5,"amount":-9007199254740991}])",
        R"([{"name":"F","base":1.0,"amount":2e2,"rate":"8.875"}])",
        R"([{"name":"Täx "q"","rate":"1"}])",
        R"({"name":"VAT","base":1})",
        R"([{"name":"VAT",}])",
        R"([{"name":"A"}] x)",
        R"("[{"name":"A"}]")",
        "[]",
        "",
        "null",
        "42",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        {
            auto conn = db.lock();
            // No WHERE is needed, as the table holds one document.
            ASSERT_TRUE(execute(*conn, "UPDATE documents SET breakdown_json=?1", {text}));
        }
        // Both ends of the period are the issue date itself, so the rows also show that the range
        // includes its first and last day.
        const auto summary = db.run(tax_summary_report, std::int64_t{1}, std::string("2025-01-01"),
                                    std::string("2025-01-01"));
        ASSERT_TRUE(summary.has_value()) << summary.error().text();
        EXPECT_EQ((*summary)["rows"], tax_rows_of(text));
        // The document counts towards the totals even when its breakdown is empty or unreadable
        // and yields no rows.
        EXPECT_EQ((*summary)["totals"].size(), 1U);
    }
}

}  // namespace
}  // namespace tv_db::reports
