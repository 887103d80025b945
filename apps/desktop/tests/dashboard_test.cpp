/*
 * Saves invoices, quotes, credit notes, payments, expenses and recurring profiles through the
 * fixture, then asks the `dashboard` command for its figures and compares them with sums worked
 * out by hand. The fixture's day is 10 March 2025, which decides what is overdue, which month and
 * year are current, and which twelve month rows appear; the first test sets a day of its own.
 * Amounts go in as decimal text such as "100.00" and come back as whole cents, 10000. Several
 * tests also ask the list commands for the same rows, so that the dashboard cannot drift from the
 * lists.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "reports_fixture.hpp"

namespace reports_test {
namespace {

class Dashboard : public ReportsTest {
  protected:
    // Gives three distinct requests: no argument leaves the `currency` key out, `json(nullptr)`
    // sends the key with null, and a string sends that string. The optional is engaged for a JSON
    // null, so null is not mistaken for a missing key.
    json dashboard(std::optional<json> currency = std::nullopt) {
        json args = {{"business_id", business_}};
        if (currency)
            args["currency"] = *currency;
        return ok("dashboard", args);
    }
    // Keeps the order of the rows, so comparing the result with a list of ids checks the sorting
    // as well as the selection.
    static json ids(const json& rows) {
        json out = json::array();
        for (const auto& row : rows)
            out.push_back(row["id"]);
        return out;
    }
    // The dashboard's month row for the key, or null.
    static json month(const json& figures, const std::string& key) {
        // A missing month comes back as JSON null. Indexing that null by name gives null again, so
        // a check such as `month(...)["expenses"] == 0` fails on a missing row instead of passing
        // as zero.
        for (const auto& row : figures["monthly"])
            if (row["month"] == key)
                return row;
        return nullptr;
    }
    // The null `id` makes a new profile. Each one has the same start date and frequency, so a list
    // of them can only be told apart by name and by `active`.
    std::int64_t add_profile(const std::string& name, bool active) {
        return ok("save_recurring", {{"business_id", business_},
                                     {"id", nullptr},
                                     {"input",
                                      {{"customer_id", customer_},
                                       {"name", name},
                                       {"frequency", "monthly"},
                                       {"start_date", "2030-01-01"},
                                       {"active", active},
                                       {"template", document()}}}})
            .get<std::int64_t>();
    }
};

TEST_F(Dashboard, AnEmptyBusinessHasTwelveMonthsOfZeros) {
    // A day in January makes the twelve months cross a year's end: they run from 2025-02 to
    // 2026-01, so counting back has to change the year too.
    const tv_core::FixedToday mid_january(*tv_core::Date::from_ymd(2026, 1, 15));
    json months = json::array();
    // Oldest month first. Months with nothing in them still get a row of zeros.
    for (const char* key : {"2025-02", "2025-03", "2025-04", "2025-05", "2025-06", "2025-07",
                            "2025-08", "2025-09", "2025-10", "2025-11", "2025-12", "2026-01"})
        months.push_back({{"expenses", 0}, {"invoiced", 0}, {"month", key}, {"received", 0}});
    // The whole reply is compared, so a member added to the command or dropped from it fails here
    // until this object is changed to match.
    const json empty = {{"currencies", json::array()},
                        {"currency", "EUR"},
                        {"draft_count", 0},
                        {"expenses_month", 0},
                        {"invoiced_month", 0},
                        {"monthly", months},
                        {"open_quotes", 0},
                        {"outstanding", 0},
                        {"overdue", 0},
                        {"overdue_count", 0},
                        {"overdue_list", json::array()},
                        {"received_month", 0},
                        {"received_year", 0},
                        {"recent", json::array()},
                        {"recurring_upcoming", json::array()},
                        {"top_customers", json::array()}};
    // Comparing parsed objects cannot notice the order of members, which is why the raw text is
    // compared as well.
    EXPECT_EQ(dashboard(), empty);
    // The reply's members come in byte order of their names.
    EXPECT_EQ(call("dashboard", {{"business_id", business_}}).text, empty.dump());
}

TEST_F(Dashboard, FiguresAreForOneCurrencyAndTheCountsForAll) {
    // 100.00 less the 25.00 paid leaves 7500 owed in EUR. The due date of 1 March has passed, so
    // the same 7500 is overdue.
    const std::int64_t eur = invoice_due("2025-03-01", "100.00");
    pay(eur, 2500, "2025-03-02");
    invoice_due("2025-03-01", "70.00", 0, "sent", "GBP");
    // Saved without a status change, so this is the one draft. It adds nothing to the 7000
    // outstanding in GBP.
    save(dated("invoice", "2025-03-05", "9.00", false, "GBP"));
    // The one document in USD is a quote, so USD can be among the `currencies` only if quotes are
    // looked at as well as invoices.
    json quote = dated("quote", "2025-03-05", "5.00", false, "USD");
    quote["valid_until"] = "2025-04-01";
    save_with_status(quote, "sent");
    add_expense("2025-03-03", 400, 0);
    add_expense("2025-03-03", 900, 0, "GBP");

    // `argument` is what is sent and `currency` is what the reply must name. They differ when the
    // business's own currency is filled in.
    struct Case {
        const char* name;
        std::optional<json> argument;
        const char* currency;
        std::int64_t outstanding, overdue, received, expenses;
    };
    // Only a missing or null currency falls back to EUR. Empty text and "eur" are taken as they
    // stand: they match no document, so the amounts are 0, and they are neither refused nor
    // corrected.
    for (const Case& c : {
             Case{"none: the business's", std::nullopt, "EUR", 7500, 7500, 2500, 400},
             Case{"null: the business's", json(nullptr), "EUR", 7500, 7500, 2500, 400},
             Case{"another", json("GBP"), "GBP", 7000, 7000, 0, 900},
             Case{"empty text", json(""), "", 0, 0, 0, 0},
             Case{"lower case", json("eur"), "eur", 0, 0, 0, 0},
         }) {
        SCOPED_TRACE(c.name);
        const json figures = dashboard(c.argument);
        // The reply names the currency its amounts are in, exactly as it was asked for.
        EXPECT_EQ(figures["currency"], c.currency);
        EXPECT_EQ(figures["outstanding"], c.outstanding);
        EXPECT_EQ(figures["overdue"], c.overdue);
        EXPECT_EQ(figures["received_month"], c.received);
        // The single payment, of 2 March, lies in both the current month and the current year, so
        // one expected number serves for both.
        EXPECT_EQ(figures["received_year"], c.received);
        EXPECT_EQ(figures["expenses_month"], c.expenses);
        EXPECT_EQ(month(figures, "2025-03")["expenses"], c.expenses);
        // Counted in every currency whatever is asked.
        EXPECT_EQ(figures["overdue_count"], 2);
        // The draft is in GBP and the open quote in USD, yet both are counted when EUR is asked
        // for.
        EXPECT_EQ(figures["draft_count"], 1);
        EXPECT_EQ(figures["open_quotes"], 1);
        // Only the currencies that documents are in.
        EXPECT_EQ(figures["currencies"], (json{"EUR", "GBP", "USD"}));
    }
}

// Each invoice sits on one side of the rule: due today, due yesterday, part paid, fully paid, and
// without a due date.
TEST_F(Dashboard, OverdueMeansAPositiveBalanceDueBeforeToday) {
    invoice_due("2025-03-10", "100.00");  // due today
    const std::int64_t due_yesterday = invoice_due("2025-03-09", "200.00");
    const std::int64_t part_paid = invoice_due("2025-02-01", "300.00");
    pay(part_paid, 10000, "2025-02-10");
    const std::int64_t paid = invoice_due("2025-02-01", "50.00");
    pay(paid, 5000, "2025-02-10");
    invoice_due(std::nullopt, "400.00");

    const json figures = dashboard();
    // In order: due today, due yesterday, 300.00 less 100.00 paid, and no due date. Together that
    // is 90000; the fully paid invoice adds 0.
    EXPECT_EQ(figures["outstanding"], 10000 + 20000 + 20000 + 40000);
    // Only the balance still owed counts, so the part-paid invoice adds 20000 and not its total of
    // 30000. The one due today is not late yet.
    EXPECT_EQ(figures["overdue"], 20000 + 20000);
    EXPECT_EQ(figures["overdue_count"], 2);
    // Earliest due date first: 1 February comes before 9 March, although the invoice due in March
    // was saved first.
    EXPECT_EQ(ids(figures["overdue_list"]), (json{part_paid, due_yesterday}));
    EXPECT_EQ(figures["overdue_list"][0]["display_status"], "overdue");
}

// The overdue figures count the invoices the list shows as overdue, by its own
// rule: a stored due date that names no real day is no due date.
TEST_F(Dashboard, OverdueFiguresAreThoseOfTheOverdueInvoiceList) {
    // Only the first two are real days, 2024 being a leap year. Compared as plain text,
    // "2020-02-30", "2025-02-29" and "2024-1-1" would also sort before "2025-03-10" and make five
    // overdue invoices instead of two.
    const char* dues[] = {"2025-03-09", "2024-02-29", "2020-02-30", "2025-02-29",
                          "2024-1-1",   "2025-13-01", "yesterday"};
    // The dates are written straight into the table, so how the save command treats a bad date
    // plays no part here.
    for (const char* due : dues)
        exec("UPDATE documents SET due_date=?2 WHERE id=?1",
             {invoice_due("2025-01-01", "10.00"), due});
    const json listed =
        ok("list_documents", {{"business_id", business_},
                              {"filter", {{"kind", "invoice"}, {"status", "overdue"}}}})["rows"];
    std::int64_t owed = 0;
    for (const json& row : listed)
        owed += row["balance"].get<std::int64_t>();
    // Fixes the number on the list's side first. Without it, the list and the dashboard could
    // agree on the same wrong set and the test would still pass.
    ASSERT_EQ(listed.size(), 2U);
    const json figures = dashboard();
    EXPECT_EQ(figures["overdue_count"], 2);
    EXPECT_EQ(figures["overdue"], owed);
    EXPECT_EQ(figures["overdue_list"], listed);
}

TEST_F(Dashboard, OverdueListIsTheFirstEightRowsOfTheOverdueInvoiceList) {
    // Eleven invoices share a due date, and their issue dates cycle through 10 to 13 January. With
    // so many ties on the due date, the dashboard matches the list only if it breaks ties in the
    // same way.
    for (int i = 0; i < 11; ++i) {
        json input = dated("invoice", fmt::format("2025-01-{:02}", 10 + i % 4), "10.00");
        input["due_date"] = "2025-02-01";
        save_with_status(input, "sent");
    }
    // Due after today, so it must stay out of both; the list still has 11 rows.
    invoice_due("2025-04-01", "10.00");
    const json listed =
        ok("list_documents", {{"business_id", business_},
                              {"filter", {{"kind", "invoice"}, {"status", "overdue"}}}})["rows"];
    ASSERT_EQ(listed.size(), 11u);
    const json figures = dashboard();
    // The list stops at eight rows, while the count below still covers the eleven.
    EXPECT_EQ(figures["overdue_list"], json(std::vector<json>(listed.begin(), listed.begin() + 8)));
    EXPECT_EQ(figures["overdue_count"], 11);
}

// Places invoices on the edges of the twelve-month window, which runs from 2024-04 to 2025-03, and
// one beyond today.
TEST_F(Dashboard, MonthsYearAndRecentDocuments) {
    const std::int64_t bob = add_customer(business_, "Bob");
    const std::int64_t cy = add_customer(business_, "Cy");
    save_with_status(dated("invoice", "2024-03-31", "1.00"), "sent");  // before the window
    save_with_status(dated("invoice", "2024-04-01", "2.00"), "sent");  // its first day
    save_with_status(dated("invoice", "2025-01-20", "30.00", false, "EUR", bob), "sent");
    save_with_status(dated("invoice", "2025-03-01", "40.00", false, "EUR", cy), "sent");
    save_with_status(dated("invoice", "2025-03-10", "5.00", false, "EUR", bob), "sent");
    // Dated next month: in this month's and this year's figures, in no month row.
    save_with_status(dated("invoice", "2025-04-02", "600.00"), "sent");

    const json figures = dashboard();
    // The month's figure starts on 1 March and has no upper end, so the invoice of 2 April adds
    // its 60000. The 2025-03 row below holds just 4000 + 500.
    EXPECT_EQ(figures["invoiced_month"], 4000 + 500 + 60000);
    EXPECT_EQ(figures["monthly"].size(), 12u);
    EXPECT_EQ(figures["monthly"].front()["month"], "2024-04");
    EXPECT_EQ(figures["monthly"].back()["month"], "2025-03");
    // Exactly 200: the invoice of 1 April is in, and the 100 from the day before has not slipped
    // into the first row.
    EXPECT_EQ(month(figures, "2024-04")["invoiced"], 200);
    EXPECT_EQ(month(figures, "2025-01")["invoiced"], 3000);
    EXPECT_EQ(month(figures, "2025-03")["invoiced"], 4500);
    EXPECT_EQ(month(figures, "2025-04"), nullptr);
    // Totals for the current year: Ann's 60000 leaves out her two invoices of 2024, and Bob's 3500
    // is 3000 + 500. The doubled braces are `fmt`'s way of writing a literal brace; the single
    // pairs take the ids.
    EXPECT_EQ(figures["top_customers"], json::parse(fmt::format(R"([
        {{"id":{},"name":"Ann","total":60000}},
        {{"id":{},"name":"Cy","total":4000}},
        {{"id":{},"name":"Bob","total":3500}}])",
                                                                customer_, cy, bob)));
    // Latest issue date first: next month's, then today's, ...
    EXPECT_EQ(figures["recent"].size(), 6u);
    EXPECT_EQ(figures["recent"][0]["issue_date"], "2025-04-02");
    // Recent documents are not bound to the twelve months: the invoice from the day before the
    // window is listed last.
    EXPECT_EQ(figures["recent"][5]["issue_date"], "2024-03-31");
}

TEST_F(Dashboard, TopCustomersAreTheFiveLargestOfTheYear) {
    std::vector<std::int64_t> customers;
    // C1 to C6 sell for 10.00 to 60.00, so C1 is the one to drop out of five.
    for (int i = 1; i <= 6; ++i) {
        customers.push_back(add_customer(business_, fmt::format("C{}", i)));
        save_with_status(dated("invoice", "2025-02-01", fmt::format("{}.00", i * 10), false, "EUR",
                               customers.back()),
                         "sent");
    }
    // A larger sale last year and one in another currency change nothing.
    save_with_status(dated("invoice", "2024-12-31", "999.00", false, "EUR", customers[0]), "sent");
    // Either 999.00 sale, if counted, would lift C1 from last place to first and push C2 off the
    // list.
    save_with_status(dated("invoice", "2025-02-01", "999.00", false, "GBP", customers[0]), "sent");
    const json top = dashboard()["top_customers"];
    EXPECT_EQ(ids(top),
              (json{customers[5], customers[4], customers[3], customers[2], customers[1]}));
    EXPECT_EQ(top[0]["total"], 6000);
}

TEST_F(Dashboard, OnlyIssuedInvoicesMakeTheInvoiceFigures) {
    // The credit note has a past due date and a balance, so its kind alone keeps it out of the
    // overdue figures.
    json credit = dated("credit_note", "2025-03-05", "50.00");
    credit["due_date"] = "2025-03-06";
    save_with_status(credit, "sent");
    json draft = dated("invoice", "2025-03-05", "60.00");
    draft["due_date"] = "2025-03-06";
    save(draft);
    // Copied from the draft, so the two invoices have the same dates and amount and differ in
    // status alone.
    json voided = draft;
    const std::int64_t void_id = save_with_status(voided, "sent");
    // Paid first, voided afterwards: its payment still counts as received.
    pay(void_id, 1000, "2025-03-07");
    // Set by SQL, which changes the status and leaves the payment of 1000 where it is.
    exec("UPDATE documents SET status='void' WHERE id=?1", {void_id});

    const json figures = dashboard();
    // `overdue_count` is a count and the others are amounts, but each must be 0: the credit note,
    // the draft and the void invoice add nothing.
    for (const char* key : {"invoiced_month", "outstanding", "overdue", "overdue_count"})
        EXPECT_EQ(figures[key], 0) << key;
    EXPECT_EQ(month(figures, "2025-03")["invoiced"], 0);
    EXPECT_EQ(figures["top_customers"], json::array());
    EXPECT_EQ(figures["overdue_list"], json::array());
    EXPECT_EQ(figures["draft_count"], 1);
    EXPECT_EQ(figures["received_month"], 1000);
    EXPECT_EQ(month(figures, "2025-03")["received"], 1000);
    // The recent documents are not filtered by kind or status, so the credit note, the draft and
    // the void invoice are all there.
    EXPECT_EQ(figures["recent"].size(), 3u);
}

TEST_F(Dashboard, OpenQuotesAreSentAndStillValidToday) {
    struct Quote {
        const char* status;
        const char* valid_until;
        bool counted;
    };
    // The first three differ in date alone: a quote is still open on its last valid day, 10 March,
    // and no longer open if that day was 9 March. The last two have plenty of time left but the
    // wrong status.
    for (const Quote& q :
         {Quote{"sent", "2025-03-10", true}, Quote{"sent", "2030-01-01", true},
          Quote{"sent", "2025-03-09", false}, Quote{"accepted", "2030-01-01", false},
          Quote{"draft", "2030-01-01", false}}) {
        json quote = dated("quote", "2025-03-01", "10.00");
        quote["valid_until"] = q.valid_until;
        save_with_status(quote, q.status);
    }
    EXPECT_EQ(dashboard()["open_quotes"], 2);
}

TEST_F(Dashboard, UpcomingAreTheFirstFiveActiveProfilesByName) {
    // Sorts between "A" and "B", so it would take second place if paused profiles were let in.
    add_profile("A paused one", false);
    // Saved out of order, so the order of saving cannot pass for the order by name. Seven active
    // profiles leave "F" and "G" over the limit of five.
    for (const char* name : {"G", "C", "E", "A", "F", "B", "D"})
        add_profile(name, true);
    add_profile("Z paused", false);

    const json upcoming = dashboard()["recurring_upcoming"];
    ASSERT_EQ(upcoming.size(), 5u);
    std::vector<std::string> names;
    for (const auto& row : upcoming)
        names.push_back(row["name"].get<std::string>());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C", "D", "E"}));
    // The rows as the profile list gives them.
    const json listed = ok("list_recurring", {{"business_id", business_}});
    // Whole rows are compared. This also needs the profile list to keep "A paused one" out of its
    // own first five rows.
    EXPECT_EQ(upcoming, json(std::vector<json>(listed.begin(), listed.begin() + 5)));
}

TEST_F(Dashboard, RefusedArguments) {
    // An id that no business has is answered as not found, not with a page of zeros.
    EXPECT_EQ(refused("dashboard", {{"business_id", 9999}}), "not found");
    EXPECT_EQ(refused("dashboard", json::object()),
              "invalid args `business_id` for command `dashboard`: command dashboard missing "
              "required key business_id");
    // Null and any text are taken as a currency, as the tests above show; a number is refused
    // before any figure is made.
    EXPECT_EQ(refused("dashboard", {{"business_id", business_}, {"currency", 5}}),
              "invalid args `currency` for command `dashboard`: invalid type: integer `5`, "
              "expected a string");
}

}  // namespace
}  // namespace reports_test
