/*
 * Tests how stored documents are read: the status shown for one, the filtered list, and the full
 * and print reads of a single document. display_status works on a plain JSON row and derives a
 * status, a balance and the days overdue. The list applies the same rules in SQL, so its results
 * are compared with what display_status gives for unfiltered rows, and its text form with the row
 * objects. The load tests build linked payments, credits and activity by SQL, then compare load
 * with load_for_print. Dates are judged against a fixed day set by the fixture or the test.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "documents_fixture.hpp"
#include "tv_db/document_reads.hpp"

namespace tv_db::documents {
namespace {

using nlohmann::json;
using testing::DocumentsTest;
using testing::expect_ok;
using Ids = std::vector<std::int64_t>;

// Keeps the order of the rows, so comparing two results also compares how they are sorted.
Ids ids_of(const JsonRows& rows) {
    Ids out;
    for (const json& row : rows)
        out.push_back(row["id"]);
    return out;
}

// Today is 2024-03-10 (the fixture's fixed date).
TEST(DisplayStatus, FollowsTheRulesOfEachKind) {
    // display_status takes no date argument, so the fixed day must be in place before it is
    // called.
    tv_core::FixedToday today(*tv_core::Date::from_ymd(2024, 3, 10));
    // A row holds just the members its case needs; the ones left out test how absent values are
    // read. The balance is signed, because an invoice can be paid past its total.
    struct Case {
        const char* row;
        const char* shown;
        std::int64_t balance;
        std::int64_t overdue_days;
    };
    // The first invoice owes 10000 - 4000 - 1000 = 5000 and was due the day before, so it is 1 day
    // overdue; due today it would still be partial. From 9 February to 10 March is 30 days, as
    // 2024 is a leap year. A due date with month 13 counts as none, and an amount that is a string
    // or a fraction counts as 0, which is why a total of 100.5 reads as paid. Quotes carry a
    // balance of 0.
    const Case cases[] = {
        // invoices
        {R"({"kind":"invoice","status":"sent","total":10000,"paid_total":4000,"credited_total":1000,"due_date":"2024-03-09"})",
         "overdue", 5000, 1},
        {R"({"kind":"invoice","status":"sent","total":10000,"paid_total":4000,"credited_total":1000,"due_date":"2024-03-10"})",
         "partial", 5000, 0},
        {R"({"kind":"invoice","status":"sent","total":10000,"paid_total":4000,"credited_total":1000,"due_date":null})",
         "partial", 5000, 0},
        {R"({"kind":"invoice","status":"sent","total":10000,"paid_total":0,"due_date":"2024-02-09"})",
         "overdue", 10000, 30},
        {R"({"kind":"invoice","status":"sent","total":10000,"paid_total":10000})", "paid", 0, 0},
        {R"({"kind":"invoice","status":"sent","total":10000,"paid_total":12000})", "paid", -2000,
         0},
        {R"({"kind":"invoice","status":"sent","total":0})", "paid", 0, 0},
        // A void invoice owes nothing, whatever was paid on it before.
        {R"({"kind":"invoice","status":"void","total":10000,"paid_total":3000,"due_date":"2024-01-01"})",
         "void", 0, 0},
        {R"({"kind":"invoice","status":"draft","total":10000,"due_date":"2024-01-01"})", "draft",
         10000, 0},
        {R"({"kind":"invoice","status":"sent","total":10000,"due_date":"2024-13-01"})", "sent",
         10000, 0},
        {R"({"kind":"invoice","status":"whatever","total":100,"paid_total":"50"})", "sent", 100, 0},
        {R"({"kind":"invoice","status":"sent","total":100.5})", "paid", 0, 0},
        // quotes
        {R"({"kind":"quote","status":"sent","total":500,"valid_until":"2024-03-09"})", "expired", 0,
         0},
        {R"({"kind":"quote","status":"sent","total":500,"valid_until":"2024-03-10"})", "sent", 0,
         0},
        {R"({"kind":"quote","status":"accepted","valid_until":"2024-03-09"})", "accepted", 0, 0},
        {R"({"kind":"quote","status":"converted"})", "converted", 0, 0},
        {R"({"kind":"quote","status":"declined"})", "declined", 0, 0},
        // credit notes and anything else
        {R"({"kind":"credit_note","status":"sent","total":5000,"credited_total":5000})", "applied",
         0, 0},
        {R"({"kind":"credit_note","status":"sent","total":5000,"credited_total":2000})", "partial",
         3000, 0},
        {R"({"kind":"credit_note","status":"sent","total":5000,"credited_total":0})", "open", 5000,
         0},
        {R"({"kind":"credit_note","status":"draft","total":5000})", "draft", 5000, 0},
        {R"({"kind":"credit_note","status":"sent","total":0,"credited_total":0})", "open", 0, 0},
        {R"({"total":5000})", "draft", 5000, 0},
        {R"({"status":"sent","total":5000})", "open", 5000, 0},
    };
    // Among the last cases, a credit note of 5000 with 2000 applied has 3000 left and is partial.
    // With a total of 0 it stays open, not applied. A row without a kind follows the credit note
    // rules, and one without a status is a draft. The row is printed on failure, since the cases
    // have no names.
    for (const Case& c : cases) {
        const json shown = display_status(json::parse(c.row));
        EXPECT_EQ(shown["display_status"], c.shown) << c.row;
        EXPECT_EQ(shown["balance"], c.balance) << c.row;
        EXPECT_EQ(shown["overdue_days"], c.overdue_days) << c.row;
    }
}

TEST(DisplayStatus, ReplacesMembersOfTheSameName) {
    tv_core::FixedToday today(*tv_core::Date::from_ymd(2024, 3, 10));
    const json shown = display_status(json::parse(
        R"({"kind":"quote","status":"sent","display_status":"x","balance":9,"overdue_days":9,"id":4})"));
    // The text can be compared whole because nlohmann::json keeps object members sorted by key.
    // The unrelated id survives, while the stale 9s and "x" are overwritten.
    EXPECT_EQ(
        shown.dump(),
        R"({"balance":0,"display_status":"sent","id":4,"kind":"quote","overdue_days":0,"status":"sent"})");
}

// Gives the list tests a small set of documents whose ids are fixed, so expected results can be
// written as id lists.
class ListTest : public DocumentsTest {
  protected:
    void SetUp() override {
        // The base set-up goes first, because the statements below need its database and
        // customers.
        DocumentsTest::SetUp();
        // By id, on 10 March: 1 is overdue, 2 partial, 3 paid, 4 a draft, 5 void, 6 an expired
        // quote, 7 a quote still valid and 8 an open credit note. Document 9 belongs to business 2
        // and repeats the number INV-1, so a query that forgot the business would return it.
        // Changing a date or an amount here shifts the expected ids of several tests.
        sql("UPDATE customers SET company = 'ACME Ltd' WHERE id = 10;"
            "INSERT INTO customers (id, business_id, name, email) VALUES (12, 1, 'Cy 10%', 'cy@x');"
            "INSERT INTO documents (id, business_id, kind, number, status, customer_id, issue_date,"
            " due_date, valid_until, reference, currency, total, paid_total) VALUES"
            " (1, 1, 'invoice', 'INV-1', 'sent', 10, '2024-03-01', '2024-03-05', NULL, NULL, "
            "'EUR', 1000, 0),"
            " (2, 1, 'invoice', 'INV-2', 'sent', 11, '2024-03-31', '2024-04-30', NULL, 'PO-77', "
            "'EUR', 1000, 400),"
            " (3, 1, 'invoice', 'INV-3', 'sent', 12, '2024-03-15', '2024-04-15', NULL, NULL, "
            "'EUR', 1000, 1000),"
            " (4, 1, 'invoice', 'INV-4', 'draft', 10, '2024-03-15', NULL, NULL, NULL, 'EUR', 1000, "
            "0),"
            " (5, 1, 'invoice', 'INV-5', 'void', 10, '2024-02-29', NULL, NULL, NULL, 'EUR', 1000, "
            "0),"
            " (6, 1, 'quote', 'Q-1', 'sent', 11, '2024-03-15', NULL, '2024-03-09', NULL, 'EUR', "
            "500, 0),"
            " (7, 1, 'quote', 'Q-2', 'sent', 11, '2024-04-01', NULL, '2024-04-30', NULL, 'EUR', "
            "500, 0),"
            " (8, 1, 'credit_note', 'CN-1', 'sent', 10, '2024-03-02', NULL, NULL, NULL, 'EUR', "
            "200, 0),"
            " (9, 2, 'invoice', 'INV-1', 'sent', 20, '2024-03-03', NULL, NULL, NULL, 'USD', 1, "
            "0);");
    }
    // Returns the ids in the order the list gave them, so the expectations check sorting as well
    // as filtering.
    std::vector<std::int64_t> ids(const ListFilter& filter, std::int64_t business_id = 1) {
        std::vector<std::int64_t> out;
        for (const json& r : expect_ok(db.run(list, business_id, filter)))
            out.push_back(r["id"]);
        return out;
    }
};

TEST_F(ListTest, OrdersByIssueDateThenIdNewestFirst) {
    // Documents 6, 4 and 3 share the issue date 2024-03-15 and come in falling order of id.
    // Without that second key their order would be left to the database.
    EXPECT_EQ(ids({}), (Ids{7, 2, 6, 4, 3, 8, 1, 5}));
    EXPECT_EQ(ids({}, 2), (Ids{9}));
}

TEST_F(ListTest, Filters) {
    // Members not named in a filter stay unset, so a case restricts the list just by what it
    // spells out.
    struct Case {
        const char* title;
        ListFilter filter;
        Ids expected;
    };
    const auto search = [](const char* s) { return ListFilter{.search = s}; };
    // An empty kind is a filter that matches nothing, while blank dates, searches and statuses
    // count as absent. "acme" finds customer 10 through the company column. The limit must come
    // after the status: the newest invoice is 2, which is partial, so cutting to one row first
    // would leave "paid" with no result instead of 3. Likewise the first three documents are 7, 2
    // and 6, and 6 is expired, so "unpaid" with a limit of 3 would lose document 1.
    const Case cases[] = {
        {"kind", {.kind = "invoice"}, {2, 4, 3, 1, 5}},
        {"empty kind", {.kind = ""}, {}},
        {"customer", {.customer_id = 11}, {7, 2, 6}},
        {"kind and customer", {.kind = "quote", .customer_id = 11}, {7, 6}},
        {"from and to inclusive, trimmed",
         {.from = " 2024-03-01 ", .to = "2024-03-31"},
         {2, 6, 4, 3, 8, 1}},
        {"blank dates count as absent", {.from = "  ", .to = ""}, {7, 2, 6, 4, 3, 8, 1, 5}},
        {"search by customer name, any case", search("acme"), {4, 8, 1, 5}},
        {"search by reference", search(" po-77 "), {2}},
        {"search by number", search("Q-"), {7, 6}},
        {"percent is a wildcard", search("10%"), {3}},
        {"underscore matches any non-empty text", search("_"), {7, 2, 6, 4, 3, 8, 1, 5}},
        {"empty search matches all", search("   "), {7, 2, 6, 4, 3, 8, 1, 5}},
        {"status unpaid", {.status = "unpaid"}, {7, 2, 1}},
        {"status overdue", {.status = " overdue "}, {1}},
        {"status expired", {.status = "expired"}, {6}},
        {"status paid", {.status = "paid"}, {3}},
        {"blank status is no filter", {.kind = "credit_note", .status = " "}, {8}},
        {"status applies before the limit", {.status = "unpaid", .limit = 3}, {7, 2, 1}},
        {"status applies before the limit, one kind",
         {.kind = "invoice", .status = "paid", .limit = 1},
         {3}},
        {"status no kind can show", {.status = "nothing"}, {}},
        {"status of another kind", {.kind = "quote", .status = "overdue"}, {}},
        {"negative limit means none", {.limit = -1}, {7, 2, 6, 4, 3, 8, 1, 5}},
        {"zero limit", {.limit = 0}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(c.filter), c.expected) << c.title;
}

TEST_F(ListTest, RowsCarryTheCustomerAndTheDisplayStatus) {
    const JsonRows rows = expect_ok(db.run(list, 1, ListFilter{.customer_id = 12}));
    ASSERT_EQ(rows.size(), 1U);
    std::vector<std::string> keys;
    for (const auto& [key, value] : rows[0].items())
        keys.push_back(key);
    // The exact set of keys is fixed here, so a column added to the list or removed from it must
    // be changed in this test too. The keys come out sorted, whatever the order of the columns in
    // the query.
    EXPECT_EQ(keys, (std::vector<std::string>{"balance",
                                              "converted_from_id",
                                              "converted_to_id",
                                              "created_at",
                                              "credited_total",
                                              "currency",
                                              "customer_company",
                                              "customer_email",
                                              "customer_id",
                                              "customer_name",
                                              "display_status",
                                              "due_date",
                                              "id",
                                              "issue_date",
                                              "kind",
                                              "number",
                                              "overdue_days",
                                              "paid_total",
                                              "recurring_profile_id",
                                              "reference",
                                              "sent_at",
                                              "status",
                                              "subtotal",
                                              "tax_total",
                                              "total",
                                              "valid_until"}));
    EXPECT_EQ(rows[0]["customer_name"], "Cy 10%");
    // A missing company is present as null; the key is not left out.
    EXPECT_TRUE(rows[0]["customer_company"].is_null());
    EXPECT_EQ(rows[0]["customer_email"], "cy@x");
    EXPECT_EQ(rows[0]["display_status"], "paid");
}

// Documents of every kind with every odd stored value the displayed status
// reads, today being 2023-06-01.
class OddDocumentsTest : public DocumentsTest {
  protected:
    void SetUp() override {
        DocumentsTest::SetUp();
        // The odd values repeat with periods of 19, 7, 6, 5, 11, 13 and 17, which share no factor,
        // so they meet in many combinations over 5200 rows. i / 3 is a whole-number division: up
        // to three neighbouring rows share an issue date and test the order by id. Valid due dates
        // run from about day 30 to day 1763 after 2020-01-01, and today is day 1247, so some have
        // passed and others have not. Among the rest are impossible dates, a number in a date
        // column, and a status that is not valid UTF-8.
        sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5200) "
            "INSERT INTO documents (business_id, kind, number, status, customer_id, issue_date, "
            "due_date, valid_until, currency, total, paid_total, credited_total) SELECT 1, "
            "CASE i % 19 WHEN 0 THEN 'quote' WHEN 1 THEN 'quote' WHEN 2 THEN 'credit_note' "
            "WHEN 3 THEN 'credit_note' ELSE 'invoice' END, 'N-' || i, "
            "CASE i % 7 WHEN 0 THEN 'draft' WHEN 1 THEN 'void' WHEN 2 THEN 'whatever' "
            "WHEN 3 THEN CASE i % 3 WHEN 0 THEN 'accepted' WHEN 1 THEN 'converted' "
            "ELSE 'declined' END WHEN 4 THEN CAST(x'76ff' AS TEXT) ELSE 'sent' END, "
            "10, date('2020-01-01', '+' || (i / 3) || ' days'), "
            "CASE i % 6 WHEN 0 THEN NULL WHEN 1 THEN '2021-13-01' WHEN 2 THEN 7 "
            "WHEN 3 THEN '2021-02-30' "
            "ELSE date('2020-01-01', '+' || (i / 3 + 30) || ' days') END, "
            "CASE i % 5 WHEN 0 THEN NULL WHEN 1 THEN '2021-04-31' WHEN 2 THEN '2023-06-01' "
            "ELSE date('2020-01-01', '+' || (i / 2) || ' days') END, 'EUR', "
            "CASE i % 11 WHEN 0 THEN 100.5 WHEN 1 THEN 0 WHEN 2 THEN -5 WHEN 3 THEN 'x' "
            "ELSE 1000 END, "
            "CASE i % 13 WHEN 0 THEN 1000 WHEN 1 THEN 999 WHEN 2 THEN 50.5 WHEN 3 THEN "
            "9223372036854775807 WHEN 4 THEN '12' ELSE 0 END, "
            "CASE i % 17 WHEN 0 THEN 1 WHEN 1 THEN -9223372036854775807 WHEN 2 THEN 1000 "
            "WHEN 3 THEN 400 ELSE 0 END FROM n");
    }
    // As a member it exists before SetUp runs and lasts as long as the test object, so the queries
    // of one test are judged on the same day.
    tv_core::FixedToday today_{*tv_core::Date::from_ymd(2023, 6, 1)};
};

// The list filters by the displayed status in SQL: it keeps exactly the rows
// whose display_status says so, whatever the stored values, the kind and the
// road the query takes.
TEST_F(OddDocumentsTest, StatusFilterKeepsTheRowsDisplayStatusShows) {
    // This unfiltered, unlimited result is the reference for the comparisons below. The size check
    // makes sure no row was cut off, which would hide rows missing from the filtered lists.
    const JsonRows all = expect_ok(db.run(list, std::int64_t{1}, ListFilter{.limit = -1}));
    ASSERT_EQ(all.size(), 5200U);
    // "unpaid" is the one word here that is not a displayed status: it is a filter that gathers
    // several of them.
    const char* statuses[] = {"draft",   "void",    "sent",     "paid",     "overdue",
                              "partial", "expired", "accepted", "declined", "converted",
                              "applied", "open",    "unpaid"};
    const std::optional<std::string> kinds[] = {std::nullopt, "invoice", "quote", "credit_note"};
    std::set<std::string> seen;
    for (const auto& kind : kinds)
        for (const char* status : statuses) {
            SCOPED_TRACE(kind.value_or("any kind") + " " + status);
            const std::string wanted = status;
            Ids expected;
            for (const json& row : all) {
                const std::string shown = row["display_status"];
                seen.insert(shown);
                // Unpaid: what is owed either way, an invoice paid past its total too.
                const bool owed_back = row["kind"] == "invoice" && shown != "void" &&
                                       shown != "draft" && row["balance"] < 0;
                // The expectation is worked out from the displayed values alone, apart from the
                // SQL under test. An invoice of 10000 with 12000 paid shows "paid" with a balance
                // of -2000, so it belongs to both the "paid" and the "unpaid" list.
                const bool kept = wanted == "unpaid" ? shown == "sent" || shown == "partial" ||
                                                           shown == "overdue" || owed_back
                                                     : shown == wanted;
                // expected is filled in the order of the full list, so the comparison below also
                // requires the filtered query to sort the same way.
                if (kept && (!kind || row["kind"] == *kind))
                    expected.push_back(row["id"]);
            }
            EXPECT_EQ(
                ids_of(expect_ok(db.run(list, std::int64_t{1},
                                        ListFilter{.kind = kind, .status = status, .limit = -1}))),
                expected);
            // Without a kind, the customer's filter takes the query of one branch.
            if (!kind) {
                // The inserted documents all belong to customer 10, so adding this filter must not
                // change the result.
                EXPECT_EQ(ids_of(expect_ok(db.run(
                              list, std::int64_t{1},
                              ListFilter{.status = status, .customer_id = 10, .limit = -1}))),
                          expected);
            }
        }
    // Guards the data, not the list: if a change to the generated rows made a status disappear,
    // the loops above would compare empty lists for it and still pass. Twelve is the 13 words
    // above without "unpaid".
    EXPECT_EQ(seen.size(), 12U);  // every displayed status occurs
}

// The overdue rows the dashboard shows are the list's own, for any mix of odd
// stored values.
TEST_F(OddDocumentsTest, ListOverdueIsTheHeadOfTheOverdueList) {
    const JsonRows overdue = expect_ok(
        db.run(list, std::int64_t{1}, ListFilter{.kind = "invoice", .status = "overdue"}));
    // More than 100 rows are needed so that a count of 100 really cuts the list.
    ASSERT_GT(overdue.size(), 100U);
    for (const std::int64_t count : {0, 1, 8, 100, 100'000}) {
        SCOPED_TRACE(count);
        const JsonRows head = expect_ok(db.run(list_overdue, std::int64_t{1}, count));
        // A count beyond the number of overdue rows must return them all, and taking the smaller
        // value keeps the end iterator inside the vector. A count of 0 must give an empty result.
        const auto n = std::min(overdue.size(), static_cast<std::size_t>(count));
        EXPECT_EQ(head,
                  JsonRows(overdue.begin(), overdue.begin() + static_cast<std::ptrdiff_t>(n)));
    }
}

// The list's reply is written straight from the statement: it must be byte for
// byte the text of the row objects, for every filter and any odd stored value.
TEST_F(ListTest, TextIsTheTextOfTheRowObjects) {
    // These rows strain both the text and the numbers. Quotes, a backslash and a line break need
    // escaping, and the CAST literals give text that is not valid UTF-8. ODD-2 has a total of
    // 9223372036854775807 with equally large negative amounts to subtract, so its balance does not
    // fit in 64 bits; ODD-4 does the same for a credit note. Both ways of building the reply must
    // treat such values alike.
    sql("UPDATE customers SET name = CAST(x'41ff42' AS TEXT), company = 'Quote \"&\" \\ Co' "
        "WHERE id = 11;"
        "INSERT INTO documents (business_id, kind, number, status, customer_id, issue_date, "
        "due_date, valid_until, reference, currency, total, paid_total, credited_total) VALUES"
        " (1, 'invoice', 'ODD-1', CAST(x'73ff' AS TEXT), 10, '2024-03-20', 7, NULL, 'line\nbreak', "
        "'EUR', 100.5, '12', 0),"
        " (1, 'invoice', 'ODD-2', 'sent', 11, '2024-03-20', '2024-02-30', NULL, NULL, 'EUR', "
        "9223372036854775807, -9223372036854775807, -9223372036854775807),"
        " (1, 'quote', 'ODD-3', 'sent', 12, '2024-03-21', NULL, 'not a date', NULL, 'EUR', 'x', "
        "0, 0),"
        " (1, 'credit_note', 'ODD-4', 'sent', 10, '2024-03-22', NULL, NULL, 'Ref', 'EUR', 500, 0, "
        "-9223372036854775807);");
    tv_core::FixedToday today(*tv_core::Date::from_ymd(2024, 3, 10));
    // The filters cover lists of one kind and of mixed kinds, a result without rows, and limits,
    // including 0.
    const ListFilter filters[] = {
        {},
        {.kind = "invoice"},
        {.kind = "quote", .status = "expired"},
        {.kind = "credit_note"},
        {.status = "unpaid"},
        {.status = "overdue", .limit = 3},
        {.search = "odd"},
        {.search = "nothing matches this"},
        {.from = "2024-03-01", .to = "2024-03-21", .customer_id = 10},
        {.limit = 0},
    };
    for (const ListFilter& filter : filters) {
        const auto whole =
            tv_core::json::to_text(json(expect_ok(db.run(list, std::int64_t{1}, filter))));
        ASSERT_TRUE(whole.has_value()) << whole.error().message;
        // A second run without the limit tells how many rows match, which the limited result
        // cannot show.
        ListFilter unlimited = filter;
        unlimited.limit = -1;
        // truncated is true just when more rows match than the limit lets through. Exactly as many
        // rows as the limit is not truncated, a limit of 0 is as soon as one row matches, and
        // without a limit it is false.
        const bool truncated =
            filter.limit && expect_ok(db.run(list, std::int64_t{1}, unlimited)).size() >
                                static_cast<std::size_t>(*filter.limit);
        // The text is compared as it stands, not parsed, so the order of the two members, the
        // spacing and the escapes count too.
        EXPECT_EQ(expect_ok(db.run(list_text, std::int64_t{1}, filter)).text,
                  "{\"rows\":" + *whole + ",\"truncated\":" + (truncated ? "true" : "false") + "}")
            << filter.kind.value_or("") << filter.status.value_or("") << filter.search.value_or("");
    }
}

using LoadTest = DocumentsTest;

TEST_F(LoadTest, GathersEverythingThatHangsOnTheDocument) {
    // The SQL below relies on the order of saving: the quote gets id 1, the invoice 2 and the
    // credit note 3.
    const auto quote = save_ok(input("quote"));
    auto in = input();
    // The second line has no tax, so its tax_ids must read as an empty array.
    in.lines = {line("1", "10.00"), line("2", "5.00", {})};
    const auto invoice = save_ok(in);
    const auto note = save_ok(input("credit_note"));
    sql("UPDATE documents SET converted_from_id = 1 WHERE id = 2;"
        "UPDATE documents SET converted_to_id = 2, status = 'converted' WHERE id = 1;"
        "UPDATE documents SET credit_for_id = 2, status = 'sent' WHERE id = 3;"
        "INSERT INTO payments (id, business_id, document_id, date, amount) VALUES"
        " (1, 1, 2, '2024-03-05', 100), (2, 1, 2, '2024-03-04', 200), (3, 1, 2, '2024-03-04', 50);"
        "INSERT INTO credit_applications (id, credit_note_id, invoice_id, amount, date) VALUES"
        " (1, 3, 2, 70, '2024-03-06'), (2, 3, 2, 30, '2024-03-05');"
        "INSERT INTO activity_log (business_id, entity, entity_id, action, detail, at) VALUES"
        " (1, 'payment', 2, 'recorded', 'x', '2030-01-01 00:00:00'),"
        " (1, 'customer', 2, 'created', 'not this', '2030-01-01 00:00:00');");

    {
        // The payments and credits were inserted by plain SQL, so the invoice's stored totals are
        // brought up to date here. The block ends the hold on the connection before db.run needs
        // it.
        auto conn = db.lock();
        ASSERT_TRUE(execute(*conn, REFRESH_TOTALS_SQL, {invoice}).has_value());
    }
    const json doc = expect_ok(db.run(load, 1, invoice));
    EXPECT_EQ(doc["number"], "INV-0001");
    EXPECT_EQ(doc["breakdown_json"][0]["tax_id"], "1");
    ASSERT_EQ(doc["lines"].size(), 2U);
    EXPECT_EQ(doc["lines"][1]["tax_ids"], json::array());
    Ids payments;
    for (const auto& p : doc["payments"])
        payments.push_back(p["id"]);
    // Payments are ordered by date, then by id: 2 and 3 are both from 4 March, 1 is from 5 March.
    EXPECT_EQ(payments, (Ids{2, 3, 1}));
    ASSERT_EQ(doc["credits"].size(), 2U);
    // Credits follow their date too, so application 2 of 5 March comes before application 1 of 6
    // March.
    EXPECT_EQ(doc["credits"][0]["id"], 2);
    EXPECT_EQ(doc["credits"][0]["credit_note_number"], "CN-0001");
    EXPECT_EQ(doc["credits"][0]["invoice_number"], "INV-0001");
    EXPECT_EQ(doc["customer"]["name"], "Ann");
    // A draft invoice owes nothing yet.
    EXPECT_EQ(doc["customer"]["figures"][0]["balance"], 0);
    EXPECT_EQ(doc["converted_from"], json::parse(R"({"id":1,"kind":"quote","number":"QUO-0001"})"));
    // A link the document does not have is left out altogether, unlike a link to a row that cannot
    // be found, which reads as null.
    EXPECT_FALSE(doc.contains("converted_to"));
    EXPECT_FALSE(doc.contains("credit_for"));
    // The payment entry belongs to the invoice's activity; the customer entry carries the same
    // entity_id, 2, but must not be mixed in. The entry dated 2030 comes before the one logged
    // when the invoice was saved, as the newest is first.
    ASSERT_EQ(doc["activity"].size(), 2U);
    EXPECT_EQ(doc["activity"][0],
              json::parse(R"({"action":"recorded","at":"2030-01-01 00:00:00","detail":"x"})"));
    EXPECT_EQ(doc["activity"][1]["action"], "created");
    EXPECT_EQ(doc["display_status"], "draft");
    // The lines come to 10.00 + 2 x 5.00 = 20.00, and tax on the first brings the total to 2200 in
    // hundredths. Payments take off 100 + 200 + 50 = 350 and credits 70 + 30 = 100.
    EXPECT_EQ(doc["balance"], 2200 - 350 - 100);

    EXPECT_EQ(expect_ok(db.run(load, 1, quote))["converted_to"]["id"], invoice);
    EXPECT_EQ(expect_ok(db.run(load, 1, note))["credit_for"]["number"], "INV-0001");
}

TEST_F(LoadTest, MissingLinksAndCustomersReadAsNull) {
    const auto id = save_ok(input("credit_note"));
    // With foreign key checks off, the document can point at a document and a customer that do not
    // exist.
    sql("PRAGMA foreign_keys = OFF; UPDATE documents SET credit_for_id = 404, customer_id = 999;");
    // Both reads have the same signature, so one loop can hold them to the same rule.
    for (const auto read : {load, load_for_print}) {
        const json doc = expect_ok(db.run(read, 1, id));
        // The key must be checked first: reading a missing key from a const json object with [] is
        // undefined.
        ASSERT_TRUE(doc.contains("credit_for"));
        EXPECT_TRUE(doc["credit_for"].is_null());
        EXPECT_TRUE(doc["customer"].is_null());
    }
}

TEST_F(LoadTest, OtherBusinessesDocumentsAreNotFound) {
    const auto id = save_ok(input());
    for (const auto read : {load, load_for_print}) {
        // The document exists, but in business 1. Asked for through business 2 it must look the
        // same as one that does not exist.
        auto other = db.run(read, 2, id);
        ASSERT_FALSE(other.has_value());
        EXPECT_EQ(other.error().text(), "not found");
    }
}

// The print's read is the full read without what no print shows.
TEST_F(LoadTest, ForPrintLeavesOutOnlyWhatIsNotPrinted) {
    const auto invoice = save_ok(input());
    auto in = input("credit_note");
    // A customer other than the invoice's shows that the print read takes the customer from the
    // document it was asked for.
    in.customer_id = 11;
    const auto note = save_ok(in);
    sql("UPDATE documents SET credit_for_id = 1, converted_from_id = 1, status = 'sent' WHERE id = "
        "2;"
        "UPDATE documents SET status = 'sent' WHERE id = 1;"
        "INSERT INTO payments (business_id, document_id, date, amount) VALUES"
        " (1, 1, '2024-03-05', 100);"
        "INSERT INTO credit_applications (credit_note_id, invoice_id, amount, date) VALUES"
        " (2, 1, 70, '2024-03-06');");
    for (const std::int64_t id : {invoice, note}) {
        SCOPED_TRACE(id);
        // The expected print is cut down from the full read, so a new member of load must either
        // be printed too or be added to the keys below.
        json expected = expect_ok(db.run(load, 1, id));
        for (const char* key :
             {"payments", "credits", "activity", "converted_from", "converted_to"})
            expected.erase(key);
        // erase passes over keys that are absent, so the list above fits both documents. The
        // figures sit inside the customer and have to be taken out there.
        expected["customer"].erase("figures");
        EXPECT_EQ(expect_ok(db.run(load_for_print, 1, id)), expected);
    }
}

// The figures the print does not show cannot take the customer off it.
TEST_F(LoadTest, ForPrintKeepsACustomerWhoseTotalsPassWhatAnAmountHolds) {
    const auto id = save_ok(input());
    // Each total is 4611686018427387904, so their sum is 9223372036854775808, one more than a
    // signed 64-bit integer holds.
    sql("INSERT INTO documents (business_id, kind, number, status, customer_id, issue_date, "
        "currency, total) VALUES (1, 'invoice', 'BIG-1', 'sent', 10, '2024-01-01', 'EUR', "
        "4611686018427387904), (1, 'invoice', 'BIG-2', 'sent', 10, '2024-01-01', 'EUR', "
        "4611686018427387904)");
    // The full read needs that sum for the customer's figures and gives a null customer, while the
    // document itself still loads. The print read leaves the figures out and keeps the name.
    EXPECT_TRUE(expect_ok(db.run(load, 1, id))["customer"].is_null());
    EXPECT_EQ(expect_ok(db.run(load_for_print, 1, id))["customer"]["name"], "Ann");
}

TEST_F(LoadTest, ActivityKeepsTheFiftyNewest) {
    const auto id = save_ok(input());
    for (int i = 0; i < 60; ++i) {
        // conn lives for one turn of the loop, so the connection is free again when load runs
        // afterwards.
        auto conn = db.lock();
        ASSERT_TRUE(log_activity(*conn, 1, "invoice", id, "n" + std::to_string(i), "").has_value());
    }
    const json activity = expect_ok(db.run(load, 1, id))["activity"];
    ASSERT_EQ(activity.size(), 50U);
    EXPECT_EQ(activity[0]["action"], "n59");  // same second: the later entry first
    // Of n0 to n59 the newest fifty end at n10; the ten older ones and the entry made on saving
    // are dropped.
    EXPECT_EQ(activity[49]["action"], "n10");
}

}  // namespace
}  // namespace tv_db::documents
