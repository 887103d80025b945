/*
 * Checks which rows make up a customer's statement, how their columns are filled and in what order
 * they come. SetUp stores one set of documents and payments in which most rows break a single
 * rule, and the tests read it through statements::entries for different businesses, customers and
 * currencies. Each test gets a fresh migrated database, so payments added in one do not reach
 * another.
 */
#include "tv_db/statements.hpp"

#include <gtest/gtest.h>

#include <string>

#include "test_db.hpp"

namespace tv_db::testing {
namespace {

// The leading :: is needed because this code is itself inside a namespace called testing.
class StatementsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // For customer 10 in EUR, documents 1 to 3 belong on the statement. The others each miss
        // on one point: 4 is a draft, 5 void, 6 a quote, 7 in USD, 8 another customer's, and 9 has
        // a date that does not parse. The payment dated 'yesterday' drops out for the same reason
        // as document 9.
        ASSERT_TRUE(conn.execute_batch(R"(
            INSERT INTO businesses (id, name, currency) VALUES (1, 'Shop', 'EUR'), (2, 'Other', 'EUR');
            INSERT INTO customers (id, business_id, name) VALUES (10, 1, 'Ann'), (11, 1, 'Bob');
            INSERT INTO documents (id, business_id, customer_id, kind, number, status, issue_date,
                                   due_date, currency, total) VALUES
              (1, 1, 10, 'invoice', 'INV-1', 'sent', '2024-01-10', '2024-02-09', 'EUR', 10000),
              (2, 1, 10, 'invoice', 'INV-2', 'paid', '2024-02-10', NULL, 'EUR', 2500),
              (3, 1, 10, 'credit_note', 'CN-1', 'sent', '2024-02-11', '2024-03-01', 'EUR', 500),
              (4, 1, 10, 'invoice', 'INV-3', 'draft', '2024-02-12', NULL, 'EUR', 700),
              (5, 1, 10, 'invoice', 'INV-4', 'void', '2024-02-13', NULL, 'EUR', 800),
              (6, 1, 10, 'quote', 'QUO-1', 'sent', '2024-02-14', NULL, 'EUR', 900),
              (7, 1, 10, 'invoice', 'INV-5', 'sent', '2024-02-15', NULL, 'USD', 1000),
              (8, 1, 11, 'invoice', 'INV-6', 'sent', '2024-02-16', NULL, 'EUR', 1100),
              (9, 1, 10, 'invoice', 'INV-7', 'sent', '15 Feb 2024', NULL, 'EUR', 1200);
            INSERT INTO payments (business_id, document_id, date, amount, method, reference) VALUES
              (1, 1, '2024-02-20', 4000, 'bank_transfer', 'BACS 1'),
              (1, 4, '2024-02-21', 300, NULL, NULL),
              (1, 7, '2024-02-22', 100, 'cash', NULL),
              (1, 8, '2024-02-23', 200, 'cash', NULL),
              (1, 1, 'yesterday', 50, 'cash', NULL);
        )")
                        .has_value());
    }
    Connection conn = open_migrated();
};

TEST_F(StatementsTest, IssuedDocumentsThenEveryPaymentInTheCurrency) {
    const auto got = expect_ok(statements::entries(conn, 1, 10, "EUR"));
    using E = tv_core::StatementEntry;
    // Dereferences the result unchecked, so the text must be a valid date.
    auto d = [](const char* t) { return *tv_core::Date::parse(t); };
    // The last two numbers are what is charged and what is credited. An invoice fills the first, a
    // credit note and a payment the second. The credit note's stored due date is left out, a NULL
    // becomes empty text, and a payment is described as document number, bar, method.
    const std::vector<E> expected{
        {d("2024-01-10"), "invoice", "INV-1", "2024-02-09", 10000, 0},
        {d("2024-02-10"), "invoice", "INV-2", "", 2500, 0},
        {d("2024-02-11"), "credit_note", "CN-1", "", 0, 500},
        // Payments on a draft or void invoice still count.
        {d("2024-02-20"), "payment", "BACS 1", "INV-1|bank_transfer", 0, 4000},
        {d("2024-02-21"), "payment", "", "INV-3|", 0, 300},
    };
    EXPECT_EQ(got, expected);
}

// A statement keeps the store's order for rows of one day, kind and reference.
TEST_F(StatementsTest, PaymentsOfOneDayComeByDocumentThenAmount) {
    ASSERT_TRUE(
        conn.execute_batch("INSERT INTO payments (business_id, document_id, date, amount, method) "
                           "VALUES (1, 2, '2024-03-01', 20, 'a'), (1, 1, '2024-03-01', 30, 'b'), "
                           "(1, 2, '2024-03-01', 10, 'c'), (1, 1, '2024-03-01', 30, 'd'), "
                           "(1, 1, '2024-02-29', 99, 'e')")
            .has_value());
    std::string methods;
    // The date limit drops the entries from SetUp, which end on 2024-02-21, so the rest are the
    // five new payments. The text after the bar is the method, used here as a label.
    for (const auto& e : expect_ok(statements::entries(conn, 1, 10, "EUR")))
        if (e.date >= *tv_core::Date::parse("2024-02-29"))
            methods += e.description.substr(e.description.find('|') + 1);
    // The earlier day puts e first. On 1 March document 1 comes before document 2, giving b and d,
    // equal at 30 and so in insertion order, then c with 10 before a with 20.
    EXPECT_EQ(methods, "ebdca");
}

TEST_F(StatementsTest, NothingOfOtherCurrenciesCustomersOrBusinesses) {
    // Invoice INV-5 and its payment of 100.
    EXPECT_EQ(expect_ok(statements::entries(conn, 1, 10, "USD")).size(), 2u);
    // An empty currency matches nothing; it does not mean every currency.
    EXPECT_TRUE(expect_ok(statements::entries(conn, 1, 10, "")).empty());
    // Customer 10 belongs to business 1, so asking through business 2 gives an empty statement,
    // not an error.
    EXPECT_TRUE(expect_ok(statements::entries(conn, 2, 10, "EUR")).empty());
}

}  // namespace
}  // namespace tv_db::testing
