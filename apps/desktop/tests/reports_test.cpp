/*
 * Checks each kind of report by saving documents, payments and expenses through the commands and
 * comparing the rows with figures worked out by hand. Amounts are given as decimal text such as
 * "100.00" but reported in cents, as 10000. Where a state is wanted that the test does not make
 * through a command, such as a broken breakdown or a huge total, exec changes the stored row after
 * saving. The last tests fill the figures to their limits and expect an error instead of a wrong
 * sum.
 */
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "reports_fixture.hpp"

namespace reports_test {
namespace {

using Reports = ReportsTest;

// The largest amount that can be stored. It fits alone, while adding even 1 to it overflows.
constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();

// Kinds that answer with a bare array and keep to the period. tax_summary answers with an object
// and aging ignores the period, so the empty-period test handles those two separately.
const char* const ARRAY_KINDS[] = {"profit_loss", "sales_by_customer", "sales_by_item",
                                   "expenses_by_category", "payments"};

TEST_F(Reports, KindsAreMatchedExactly) {
    // Near misses: another case, a hyphen for the underscore, a trailing space and an empty text.
    // None may be trimmed or folded into a known kind.
    for (const char* kind :
         {"Aging", "sales-by-item", "profit_loss ", "", "PAYMENTS", "tax summary", "dashboard"}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(refused("report", report_args(kind)), "Unknown report");
    }
    // The kind is checked before anything is read, so no business is needed.
    json args = report_args("Aging");
    args["business_id"] = 9999;
    EXPECT_EQ(refused("report", args), "Unknown report");
}

TEST_F(Reports, EveryArgumentIsRequired) {
    for (const char* key : {"business_id", "kind", "from", "to"}) {
        SCOPED_TRACE(key);
        json args = report_args("aging");
        // The arguments are built anew for each key, so exactly one is missing and the message
        // must name that one.
        args.erase(key);
        EXPECT_EQ(refused("report", args), fmt::format("invalid args `{0}` for command `report`: "
                                                       "command report missing required key {0}",
                                                       key));
    }
    json args = report_args("aging");
    args["to"] = 5;
    EXPECT_EQ(refused("report", args),
              "invalid args `to` for command `report`: invalid type: integer `5`, expected a "
              "string");
}

TEST_F(Reports, PeriodsWithoutDataGiveEmptyReports) {
    // The invoice, payment and expense all fall in early 2025. An empty report is therefore due to
    // the period, not to an empty database.
    const std::int64_t invoice =
        save_with_status(dated("invoice", "2025-02-01", "100.00", true), "sent");
    pay(invoice, 5000, "2025-02-02");
    add_expense("2025-02-03", 1000, 0);
    struct Period {
        const char* name;
        const char* from;
        const char* to;
    };
    for (const Period& p :
         {Period{"a year without data", "2030-01-01", "2030-12-31"},
          Period{"from after to", "2025-12-31", "2025-01-01"}, Period{"empty texts", "", ""}}) {
        SCOPED_TRACE(p.name);
        for (const char* kind : ARRAY_KINDS)
            EXPECT_EQ(report(kind, p.from, p.to), json::array()) << kind;
        // The period comes back just as it was asked, even when it is reversed or empty, and
        // without documents there is no totals row either.
        EXPECT_EQ(report("tax_summary", p.from, p.to), (json{{"from", p.from},
                                                             {"rows", json::array()},
                                                             {"to", p.to},
                                                             {"totals", json::array()}}));
        // Ageing has no period: the open invoice is there whatever is asked.
        EXPECT_EQ(report("aging", p.from, p.to), report("aging"));
    }
    // Without this the comparison above could pass with two empty reports. The invoice is still
    // open at 120.00 less 50.00.
    EXPECT_EQ(report("aging").size(), 1u);
}

TEST_F(Reports, ProfitAndLossPerCurrencyWithoutTax) {
    // Counted: net 100.00 on the first day, 50.00 on the last, less a credit note of 20.00 net.
    save_with_status(dated("invoice", "2025-01-01", "100.00", true), "sent");
    // Dated on the last day of the period, which counts, as the first day does.
    save_with_status(dated("invoice", "2025-12-31", "50.00"), "sent");
    save_with_status(dated("credit_note", "2025-06-01", "20.00", true), "sent");
    // Left out: a day either side, a draft, a void invoice and a quote.
    save_with_status(dated("invoice", "2024-12-31", "1000.00"), "sent");
    save_with_status(dated("invoice", "2026-01-01", "1000.00"), "sent");
    // Saved without a status change, so it stays a draft.
    save(dated("invoice", "2025-05-01", "1000.00"));
    save_with_status(dated("invoice", "2025-05-01", "1000.00"), "void");
    save_with_status(dated("quote", "2025-05-01", "1000.00"), "sent");
    // A currency with a credit note only, and one with expenses only.
    save_with_status(dated("credit_note", "2025-06-01", "30.00", false, "GBP"), "sent");
    // The amount includes its tax: 1200 with 200 of tax is an expense of 1000.
    add_expense("2025-02-01", 1200, 200);
    add_expense("2026-02-01", 9900, 0);
    add_expense("2025-02-01", 500, 0, "USD");

    // EUR income is 10000 + 5000 - 2000 = 13000, and 1000 of expenses leave 12000. GBP and USD get
    // a row although each has only one side, with 0 for the other.
    EXPECT_EQ(report("profit_loss"), json::parse(R"([
        {"currency":"EUR","expenses":1000,"income":13000,"profit":12000},
        {"currency":"GBP","expenses":0,"income":-3000,"profit":-3000},
        {"currency":"USD","expenses":500,"income":0,"profit":-500}])"));
}

TEST_F(Reports, AgingBucketsByDaysPastDue) {
    struct Case {
        std::optional<std::string> due;
        const char* bucket;
    };
    // Each bucket is tried on both its edges: 30 days late is still d1_30, 31 is d31_60. Due today
    // is not late yet, and a missing or unreadable date counts as current.
    const Case cases[] = {
        {date_from_today(0), "current"},      {date_from_today(-1), "d1_30"},
        {date_from_today(-30), "d1_30"},      {date_from_today(-31), "d31_60"},
        {date_from_today(-60), "d31_60"},     {date_from_today(-61), "d61_90"},
        {date_from_today(-90), "d61_90"},     {date_from_today(-91), "d90_plus"},
        {date_from_today(-2000), "d90_plus"}, {std::nullopt, "current"},
        {date_from_today(5), "current"},      {"not a date", "current"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& due = cases[i].due;
        const bool is_date = due && tv_core::Date::parse(*due);
        // The name is padded to two digits because rows come in name order: unpadded, "Case 10"
        // would come before "Case 2" and the rows would no longer match the cases by index.
        const std::int64_t id = invoice_due(is_date ? *due : "2025-01-01", "10.00",
                                            add_customer(business_, fmt::format("Case {:02}", i)));
        // Replaces the placeholder date in the stored row, with NULL for no due date or with the
        // text that is no date, so that the report meets exactly that value.
        if (!is_date)
            exec("UPDATE documents SET due_date=?2 WHERE id=?1", {id, due});
    }
    const json rows = report("aging");
    ASSERT_EQ(rows.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].due.value_or("no due date"));
        // The customer's id is copied from the row itself and so is not tested here. The name ties
        // the row to its case.
        json expected = {{"customer_id", rows[i]["customer_id"]},
                         {"customer_name", fmt::format("Case {:02}", i)},
                         {"currency", "EUR"},
                         {"current", 0},
                         {"d1_30", 0},
                         {"d31_60", 0},
                         {"d61_90", 0},
                         {"d90_plus", 0},
                         {"total", 1000}};
        // Only one bucket may hold the 1000, so an invoice counted in two buckets or in the wrong
        // one fails.
        expected[cases[i].bucket] = 1000;
        EXPECT_EQ(rows[i], expected);
    }
}

TEST_F(Reports, AgingTakesOpenIssuedInvoicesInNameOrder) {
    const std::int64_t zed = add_customer(business_, "Zed");
    // The small letter is deliberate: names are ordered by their bytes, where "Z" comes before
    // "a", so adam ends up last.
    const std::int64_t adam = add_customer(business_, "adam");
    const std::int64_t same_first = add_customer(business_, "Same");
    const std::int64_t same_second = add_customer(business_, "Same");
    const std::int64_t part_paid = invoice_due("2025-03-01", "100.00", zed);
    pay(part_paid, 4000);
    invoice_due(std::nullopt, "10.00", zed, "sent", "USD");
    invoice_due(std::nullopt, "20.00", adam);
    // The second of the two namesakes is invoiced first, so their order in the report can only
    // come from the customer ids.
    invoice_due(std::nullopt, "30.00", same_second);
    invoice_due(std::nullopt, "40.00", same_first);
    // Ann's documents are all left out: nothing is open on them as an issued invoice.
    invoice_due("2025-01-01", "50.00", 0, "draft");
    invoice_due("2025-01-01", "50.00", 0, "void");
    save_with_status(dated("quote", "2025-01-01", "50.00"), "sent");
    save_with_status(dated("credit_note", "2025-01-01", "50.00"), "sent");
    // Paid in full, so nothing is open on it.
    pay(invoice_due("2025-01-01", "50.00"), 5000);
    const std::int64_t credited = invoice_due("2025-01-01", "60.00");
    // The credit note settles the whole 60.00, which closes the invoice just as a payment would.
    apply(save_with_status(dated("credit_note", "2025-01-01", "60.00"), "sent"), credited, 6000);

    std::vector<std::pair<std::int64_t, std::string>> keys;
    std::vector<std::int64_t> totals;
    for (const json& row : report("aging")) {
        keys.emplace_back(row["customer_id"], row["currency"]);
        totals.push_back(row["total"]);
    }
    using Key = std::pair<std::int64_t, std::string>;
    // Ordered by name, then by id for equal names, then by currency: Zed has an EUR and a USD row.
    // His EUR figure is 10000 less the 4000 paid.
    EXPECT_EQ(
        keys,
        (std::vector<Key>{
            {same_first, "EUR"}, {same_second, "EUR"}, {zed, "EUR"}, {zed, "USD"}, {adam, "EUR"}}));
    EXPECT_EQ(totals, (std::vector<std::int64_t>{4000, 3000, 6000, 1000, 2000}));
}

// A negative invoice is money owed to the customer. It counts once, with its
// sign, in the four sums of what is open: the dashboard's outstanding figure,
// the aging total, the balances of the unpaid invoice list and the customers'
// balances, and it is never overdue.
TEST_F(Reports, ANegativeInvoiceCountsTheSameInEveryOpenSum) {
    const std::int64_t bob = add_customer(business_, "Bob");
    invoice_due("2025-02-01", "100.00");            // Ann, 37 days past due
    pay(invoice_due("2025-03-01", "50.00"), 2000);  // Ann, part paid, 9 days past due
    // Its due date has passed too, yet it must land in "current" and stay out of the overdue
    // figures.
    const std::int64_t owed_back = invoice_due("2025-02-01", "-40.00");  // Ann
    invoice_due(std::nullopt, "-10.00", bob);
    // Not open: a draft and a void negative invoice.
    invoice_due(std::nullopt, "-30.00", bob, "draft");
    invoice_due(std::nullopt, "-5.00", bob, "void");
    // Comes to 8000: Ann's 10000 and 3000 less her 4000, and Bob's -1000. Each of the sums below
    // must give this figure.
    constexpr std::int64_t open = 10000 + 3000 - 4000 - 1000;

    const json dashboard = ok("dashboard", {{"business_id", business_}});
    EXPECT_EQ(dashboard["outstanding"], open);
    // Overdue figures take only what the customers owe.
    EXPECT_EQ(dashboard["overdue"], 13000);
    EXPECT_EQ(dashboard["overdue_count"], 2);

    std::int64_t aging = 0;
    for (const json& row : report("aging"))
        aging += row["total"].get<std::int64_t>();
    EXPECT_EQ(aging, open);
    // Ann's total of 9000 is 10000 + 3000 - 4000 and Bob's is -1000, so a row may have a negative
    // total and is not dropped for it.
    EXPECT_EQ(report("aging"), json::parse(fmt::format(R"([
        {{"current":-4000,"currency":"EUR","customer_id":{0},"customer_name":"Ann","d1_30":3000,
          "d31_60":10000,"d61_90":0,"d90_plus":0,"total":9000}},
        {{"current":-1000,"currency":"EUR","customer_id":{1},"customer_name":"Bob","d1_30":0,
          "d31_60":0,"d61_90":0,"d90_plus":0,"total":-1000}}])",
                                                       customer_, bob)));

    const json unpaid_rows =
        ok("list_documents", {{"business_id", business_},
                              {"filter", {{"kind", "invoice"}, {"status", "unpaid"}}}})["rows"];
    std::int64_t unpaid = 0;
    json unpaid_ids = json::array();
    for (const json& row : unpaid_rows) {
        unpaid += row["balance"].get<std::int64_t>();
        unpaid_ids.push_back(row["id"]);
    }
    EXPECT_EQ(unpaid, open);
    // The list itself must show the negative invoice, not merely add up correctly.
    EXPECT_NE(std::ranges::find(unpaid_ids, json(owed_back)), unpaid_ids.end());

    std::int64_t balances = 0;
    // A customer has a list of balances, so the inner loop adds them all. That is meaningful only
    // because every invoice here is in EUR.
    for (const json& customer : ok("list_customers", {{"business_id", business_}}))
        for (const json& balance : customer["balances"])
            balances += balance["balance"].get<std::int64_t>();
    EXPECT_EQ(balances, open);
    std::int64_t detail = 0;
    // The detail view is asked for each customer separately. The first entry of the figures is
    // enough, as both have one currency.
    for (const std::int64_t id : {customer_, bob})
        detail +=
            ok("get_customer", {{"business_id", business_}, {"id", id}})["figures"][0]["balance"]
                .get<std::int64_t>();
    EXPECT_EQ(detail, open);
}

TEST_F(Reports, SalesByCustomerCountsIssuedInvoices) {
    const std::int64_t bob = add_customer(business_, "Bob");
    // Only partly paid, so that "paid" differs both from 0 and from the total.
    pay(save_with_status(dated("invoice", "2025-02-01", "100.00", true), "sent"), 3000);
    save_with_status(dated("invoice", "2025-02-02", "50.00"), "sent");
    // A credit note does not lower sales; a draft is no sale.
    save_with_status(dated("credit_note", "2025-02-03", "50.00"), "sent");
    save(dated("invoice", "2025-02-04", "500.00"));
    save_with_status(dated("invoice", "2025-02-05", "300.00", false, "EUR", bob), "sent");
    save_with_status(dated("invoice", "2025-02-05", "10.00", false, "USD", bob), "sent");

    // Ann's net is 10000 + 5000 and her tax 2000, which makes 17000. EUR rows come before USD, and
    // within EUR the larger sales come first, so Bob leads. Doubled braces stand for single ones
    // in the format text.
    EXPECT_EQ(report("sales_by_customer"), json::parse(fmt::format(R"([
        {{"currency":"EUR","customer_id":{1},"customer_name":"Bob","invoices":1,"net":30000,"paid":0,"tax":0,"total":30000}},
        {{"currency":"EUR","customer_id":{0},"customer_name":"Ann","invoices":2,"net":15000,"paid":3000,"tax":2000,"total":17000}},
        {{"currency":"USD","customer_id":{1},"customer_name":"Bob","invoices":1,"net":1000,"paid":0,"tax":0,"total":1000}}])",
                                                                   customer_, bob)));
}

TEST_F(Reports, SalesByItemSumsQuantitiesExactlyPerNameAndCurrency) {
    json input = dated("invoice", "2025-02-01", "0");
    // The lines match the names below by position. Both Widget and Bolt occur twice, to be summed:
    // 10.5 + 2.50 is 13 and 0.25 + 0.25 is 0.5.
    input["lines"] = {line("10.5", "1.00"), line("2.50", "1.00"), line("1", "5.00"),
                      line("0.25", "4.00"), line("0.25", "4.00"), line("2", "1.00"),
                      line("3", "1.00")};
    const char* names[] = {"Widget", "Widget", "", "Bolt", "Bolt", "Apple", "Nil"};
    for (std::size_t i = 0; i < std::size(names); ++i)
        input["lines"][i]["name"] = names[i];
    save_with_status(input, "sent");
    json dollars = dated("invoice", "2025-02-01", "3.00", false, "USD");
    dollars["lines"][0]["name"] = "Widget";
    save_with_status(dollars, "sent");
    // Not sales: the same item on a draft, a credit note and a quote.
    for (const auto& [kind, status] :
         {std::pair{"invoice", "draft"}, std::pair{"credit_note", "sent"},
          std::pair{"quote", "sent"}}) {
        json other = dated(kind, "2025-02-01", "99.00");
        other["lines"][0]["name"] = "Widget";
        save_with_status(other, status);
    }
    // A quantity that does not read as a number adds nothing, and the line still counts.
    exec("UPDATE document_lines SET quantity='x' WHERE name='Nil'");

    // Larger amounts come first. Quantities are written without trailing zeros, so 13.00 reads
    // "13". The raw string needs its own delimiter because "(no name)" ends in a bracket and a
    // quote, which would close a plain one.
    EXPECT_EQ(report("sales_by_item"), json::parse(R"json([
        {"amount":1300,"currency":"EUR","lines":2,"name":"Widget","quantity":"13"},
        {"amount":500,"currency":"EUR","lines":1,"name":"(no name)","quantity":"1"},
        {"amount":300,"currency":"EUR","lines":1,"name":"Nil","quantity":"0"},
        {"amount":300,"currency":"USD","lines":1,"name":"Widget","quantity":"1"},
        {"amount":200,"currency":"EUR","lines":1,"name":"Apple","quantity":"2"},
        {"amount":200,"currency":"EUR","lines":2,"name":"Bolt","quantity":"0.5"}])json"));
}

// "Net" is net in each report: a line of Sales by item counts its share after
// the document discount and without tax, so that Sales by item, Sales by
// customer and the tax summary give one net for the same invoices. Where the
// tax is rounded once for the document, the cent it differs from the lines'
// taxes is shared over the lines.
TEST_F(Reports, SalesByItemNetIsTheNetOfSalesByCustomerAndTheTaxSummary) {
    struct Case {
        const char* rounding;
        const char* month;
        std::int64_t design, hosting;  // the lines' nets
    };
    // Inclusive of VAT 20 %, 5 % off the whole: 1,234.56 and 3 × 250.11 come to
    // 1,885.65 with VAT 314.27 (314.28 rounded once), not to 1,984.89.
    const Case cases[] = {
        {"per_line", "01", 97736, 59402},
        {"per_document", "02", 97735, 59402},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rounding);
        // Each case has its own month, which keeps the other invoice out of all three reports. Day
        // 28 exists in both months and lies after the 10th.
        const std::string from = fmt::format("2025-{}-01", c.month);
        const std::string to = fmt::format("2025-{}-28", c.month);
        json input = dated("invoice", fmt::format("2025-{}-10", c.month), "0");
        input["price_mode"] = "inclusive";
        input["tax_rounding"] = c.rounding;
        input["discount"] = {{"kind", "percent"}, {"value", "5"}};
        const json vat = {std::to_string(vat_)};
        input["lines"] = {line("1", "1234.56", vat), line("3", "250.11", vat)};
        input["lines"][0]["name"] = "Design";
        input["lines"][1]["name"] = "Hosting";
        save_with_status(input, "sent");

        // Collected by name, so the order of the rows does not matter here.
        json items = json::object();
        for (const json& row : report("sales_by_item", from, to))
            items[row["name"].get<std::string>()] = row["amount"];
        EXPECT_EQ(items, json({{"Design", c.design}, {"Hosting", c.hosting}}));
        const json customers = report("sales_by_customer", from, to);
        ASSERT_EQ(customers.size(), 1U);
        // 157138 when rounded per line and 157137 when rounded once. The item amounts must add up
        // to the customer's net to the cent.
        EXPECT_EQ(customers[0]["net"], c.design + c.hosting);
        EXPECT_EQ(report("tax_summary", from, to)["totals"][0]["net"], c.design + c.hosting);
    }
}

TEST_F(Reports, ExpensesByCategoryAndCurrency) {
    const std::int64_t travel = add_category("Travel");
    const std::int64_t office = add_category("Office");
    // A second category with the same name. The report groups by name, so both must end up in one
    // row.
    const std::int64_t office_again = add_category("Office");
    const std::int64_t old = add_category("Old");
    add_expense("2025-01-01", 5000, 500, "EUR", travel);
    // On the last day of the period, and in another currency: Travel must get a USD row apart from
    // its EUR row.
    add_expense("2025-12-31", 2000, 0, "USD", travel);
    add_expense("2025-03-01", 1000, 100, "EUR", office);
    add_expense("2025-03-02", 3000, 300, "EUR", office_again);
    add_expense("2025-03-03", 700, 0);
    add_expense("2025-03-04", 800, 0, "EUR", old);
    add_expense("2026-01-01", 99900, 0, "EUR", travel);
    // Deleted only after an expense uses it. That expense must remain in the report and move to
    // "Uncategorised".
    ok("delete_expense_category", {{"business_id", business_}, {"id", old}});

    // Office is 1000 + 3000 and Uncategorised 700 without a category plus 800 from the deleted
    // one. Amounts include their tax, and the largest comes first.
    EXPECT_EQ(report("expenses_by_category"), json::parse(R"([
        {"amount":5000,"category":"Travel","count":1,"currency":"EUR","tax":500},
        {"amount":4000,"category":"Office","count":2,"currency":"EUR","tax":400},
        {"amount":2000,"category":"Travel","count":1,"currency":"USD","tax":0},
        {"amount":1500,"category":"Uncategorised","count":2,"currency":"EUR","tax":0}])"));
}

TEST_F(Reports, PaymentsOfThePeriodNewestFirst) {
    const std::int64_t bob = add_customer(business_, "Bob");
    const std::int64_t invoice = save_with_status(dated("invoice", "2025-01-10", "100.00"), "sent");
    const std::int64_t dollars =
        save_with_status(dated("invoice", "2025-01-10", "100.00", false, "USD", bob), "sent");
    // One day before the period, as the payment on March 1 is one day after it. Those on February
    // 1 and 28 are on its edges and count.
    pay(invoice, 100, "2025-01-31");
    const std::int64_t first = pay(invoice, 200, "2025-02-01");
    const std::int64_t same_day = pay(dollars, 300, "2025-02-15");
    const std::int64_t later_same_day = pay(invoice, 400, "2025-02-15");
    const std::int64_t last = pay(dollars, 500, "2025-02-28");
    pay(invoice, 600, "2025-03-01");

    std::vector<std::int64_t> ids;
    for (const json& row : report("payments", "2025-02-01", "2025-02-28"))
        ids.push_back(row["id"]);
    // On the shared day the payment entered later comes first, so ids run downwards within a date.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{last, later_same_day, same_day, first}));

    // A period of one day, with both ends the same, still finds that day's payment.
    const json row = report("payments", "2025-02-28", "2025-02-28").at(0);
    EXPECT_EQ(row["amount"], 500);
    // The payment was made without naming a currency, so USD must come from its invoice.
    EXPECT_EQ(row["currency"], "USD");
    EXPECT_EQ(row["customer_name"], "Bob");
    EXPECT_EQ(row["customer_id"], bob);
    EXPECT_EQ(row["document_id"], dollars);
    EXPECT_EQ(row["invoice_number"], column(dollars, "number"));
    // Only their presence is checked, since their values are not set by this test.
    for (const char* key : {"business_id", "method", "reference", "notes", "created_at"})
        EXPECT_TRUE(row.contains(key)) << key;
}

TEST_F(Reports, TaxSummaryNetsCreditNotesAgainstInvoices) {
    // Net 100.00 with VAT 20 %, less a credit note of 10.00 with the same VAT.
    save_with_status(dated("invoice", "2025-01-01", "100.00", true), "sent");
    save_with_status(dated("credit_note", "2025-12-31", "10.00", true), "sent");
    // Left out: outside the period, a draft, a void invoice and a quote.
    save_with_status(dated("invoice", "2026-01-01", "100.00", true), "sent");
    save(dated("invoice", "2025-05-01", "100.00", true));
    save_with_status(dated("invoice", "2025-05-01", "100.00", true), "void");
    save_with_status(dated("quote", "2025-05-01", "100.00", true), "sent");

    // Taxable is 10000 - 1000, tax 2000 - 200 and gross 12000 - 1200. The credit note lowers the
    // sums but still counts as one of the 2 documents.
    EXPECT_EQ(report("tax_summary"), json::parse(R"({
        "from":"2025-01-01",
        "rows":[{"currency":"EUR","name":"VAT","rate":"20","tax":1800,"taxable":9000}],
        "to":"2025-12-31",
        "totals":[{"currency":"EUR","documents":2,"gross":10800,"net":9000,"tax":1800}]})"));
    // Members keep the documented order, not only the documented values.
    EXPECT_EQ(ok("report", report_args("tax_summary")).dump().substr(0, 40),
              R"({"from":"2025-01-01","rows":[{"currency")");
}

TEST_F(Reports, TaxSummaryReadsStoredBreakdownsWithDefaults) {
    // Saves an ordinary sent invoice, then replaces its stored totals and breakdown, so that the
    // report has to read whatever text is put there.
    const auto stored = [&](const std::string& currency, std::int64_t total, std::int64_t tax,
                            const std::string& breakdown) {
        const std::int64_t id =
            save_with_status(dated("invoice", "2025-04-01", "1.00", false, currency), "sent");
        exec("UPDATE documents SET total=?2, tax_total=?3, breakdown_json=?4 WHERE id=?1",
             {id, total, tax, breakdown});
    };
    stored("USD", 1100, 100, R"([{"name":"Sales tax","rate":"8.875","base":1000,"amount":100}])");
    stored("EUR", 1100, 100, R"([{"name":"VAT","rate":"10","base":1000,"amount":100}])");
    stored("EUR", 550, 50, R"([{"base":500,"amount":50}])");
    // Every member has the wrong type except the name: a number for the rate, a text for the base
    // and a fraction for the amount. Each falls back to zero on its own, giving a VAT row at rate
    // "0".
    stored("EUR", 600, 100, R"([{"name":"VAT","rate":10,"base":"1","amount":100.5}])");
    stored("EUR", 1200, 200, "[]");
    // Like the empty list above it, this adds no tax row, but the document still counts in the
    // totals.
    stored("EUR", 1200, 200, "not json");

    // The totals come from the documents, not from the breakdowns: EUR tax is 100 + 50 + 100 + 200
    // + 200 = 650, while its rows show only 150. Rows are sorted by currency, then name, then
    // rate.
    EXPECT_EQ(report("tax_summary"), json::parse(R"({
        "from":"2025-01-01",
        "rows":[
            {"currency":"EUR","name":"","rate":"0","tax":50,"taxable":500},
            {"currency":"EUR","name":"VAT","rate":"0","tax":0,"taxable":0},
            {"currency":"EUR","name":"VAT","rate":"10","tax":100,"taxable":1000},
            {"currency":"USD","name":"Sales tax","rate":"8.875","tax":100,"taxable":1000}],
        "to":"2025-12-31",
        "totals":[
            {"currency":"EUR","documents":5,"gross":4650,"net":4000,"tax":650},
            {"currency":"USD","documents":1,"gross":1100,"net":1000,"tax":100}]})"));
}

// Figures summed by the reports themselves never wrap: they fail instead. A
// sum SQLite makes fails with SQLite's own error.
TEST_F(Reports, FiguresTooLargeFailTheReport) {
    // Two invoices are needed: each figure fits by itself and only adding the second goes past the
    // limit.
    for (int i = 0; i < 2; ++i) {
        const std::int64_t id = invoice_due("2025-01-01", "1.00");
        // With no tax the net is the whole total, so the sums of net overflow as well as those of
        // the total.
        exec("UPDATE documents SET total=?2, tax_total=0, breakdown_json=?3 WHERE id=?1",
             {id, MAX, fmt::format(R"([{{"name":"VAT","rate":"20","base":0,"amount":{}}}])", MAX)});
        exec(
            "UPDATE document_lines SET quantity='79228162514264337593543950335' WHERE "
            "document_id=?1",
            {id});
    }
    // The text tells which side noticed: the first message comes from the program's own checked
    // sums, the other from a sum made inside the query.
    const struct {
        const char* kind;
        const char* text;
    } cases[] = {
        {"aging", "Amount is too large"},
        {"tax_summary", "Amount is too large"},
        // Each line's net share of its document's total, here past what an amount holds.
        {"sales_by_item", "Amount is too large"},
        {"profit_loss", "database error: integer overflow"},
        {"sales_by_customer", "database error: integer overflow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(refused("report", report_args(c.kind)), c.text);
    }
}

TEST_F(Reports, QuantitiesTooLargeFailSalesByItem) {
    for (int i = 0; i < 2; ++i) {
        const std::int64_t id = invoice_due("2025-01-01", "1.00");
        // Only the quantities are changed and the amounts stay at 1.00, so the refusal can concern
        // nothing but the quantity total. The same quantity on two lines goes past what it can
        // hold.
        exec(
            "UPDATE document_lines SET quantity='79228162514264337593543950335' WHERE "
            "document_id=?1",
            {id});
    }
    EXPECT_EQ(refused("report", report_args("sales_by_item")), "Quantity total is too large");
}

TEST_F(Reports, ProfitTooLargeFailsTheReport) {
    const std::int64_t id = save_with_status(dated("invoice", "2025-02-01", "1.00"), "sent");
    // The income is exactly the largest amount, which is still allowed.
    exec("UPDATE documents SET total=?2, tax_total=0 WHERE id=?1", {id, MAX});
    const std::int64_t expense = add_expense("2025-02-01", 100, 0);
    // A negative expense raises the profit: MAX - (-1) is one too many. Both sums fit, so it is
    // the subtraction that must be checked.
    exec("UPDATE expenses SET amount=-1 WHERE id=?1", {expense});
    EXPECT_EQ(refused("report", report_args("profit_loss")), "Amount is too large");
}

}  // namespace
}  // namespace reports_test
