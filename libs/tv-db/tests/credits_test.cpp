/*
 * Checks how credit notes are applied to invoices and how payments are checked and listed, on one
 * small set of documents. An application raises the credited total of both documents, and removing
 * it recomputes both. Refusals are tested by their text and, for credits, by the absence of
 * anything written. The payment tests reuse the same fixture under a second name, so their figures
 * start from the same invoices.
 */
#include <gtest/gtest.h>

#include "documents_fixture.hpp"
#include "tv_db/credits.hpp"
#include "tv_db/payments.hpp"

namespace tv_db {
namespace {

using nlohmann::json;
using testing::DocumentsTest;
using testing::expect_ok;

// Invoice 1 (EUR, total 10000, sent) and credit note 2 (EUR, total 3000, sent)
// of customer 10, with invoice 3 of another customer and quote 4.
class CreditsTest : public DocumentsTest {
  protected:
    // The base SetUp has to run first: these rows refer to businesses 1 and 2 and to customers 10,
    // 11 and 20, which this insert does not create. Document 5 repeats the number INV-1 in
    // business 2, so a lookup that ignored the business could find the wrong one.
    void SetUp() override {
        DocumentsTest::SetUp();
        sql("INSERT INTO documents (id, business_id, kind, number, status, customer_id, "
            "issue_date, currency, total) VALUES"
            " (1, 1, 'invoice', 'INV-1', 'sent', 10, '2024-03-01', 'EUR', 10000),"
            " (2, 1, 'credit_note', 'CN-1', 'sent', 10, '2024-03-02', 'EUR', 3000),"
            " (3, 1, 'invoice', 'INV-2', 'draft', 11, '2024-03-03', 'EUR', 2000),"
            " (4, 1, 'quote', 'Q-1', 'sent', 10, '2024-03-03', 'EUR', 2000),"
            " (5, 2, 'invoice', 'INV-1', 'sent', 20, '2024-03-03', 'EUR', 2000);");
    }
    std::int64_t credited(std::int64_t id) {
        return count("SELECT credited_total FROM documents WHERE id=?1", {id});
    }
    // Checks the error and that no trace is left: no application row and no open transaction. The
    // count covers the whole table, so this helper fits tests in which no credit has been applied
    // yet.
    void expect_refused(std::int64_t note, std::int64_t invoice, std::int64_t amount,
                        const std::string& text) {
        auto applied = db.run(documents::apply_credit_note, 1, note, invoice, amount);
        ASSERT_FALSE(applied.has_value()) << text;
        EXPECT_EQ(applied.error().text(), text);
        EXPECT_EQ(count("SELECT count(*) FROM credit_applications"), 0);
        EXPECT_FALSE(db.lock()->in_transaction());
    }
};

TEST_F(CreditsTest, ApplyingUpdatesBothDocumentsAndLogs) {
    // The arguments after the function are business, credit note, invoice and amount.
    ASSERT_TRUE(db.run(documents::apply_credit_note, 1, 2, 1, 2500).has_value());
    EXPECT_EQ(credited(2), 2500);
    EXPECT_EQ(credited(1), 2500);
    // The log entry is filed under the invoice that received the credit, not under the credit
    // note, and its detail is the amount in minor units.
    EXPECT_EQ(text("SELECT entity || '/' || entity_id || '/' || action || '/' || detail FROM "
                   "activity_log"),
              "invoice/1/credit_applied/2500");
    EXPECT_EQ(text("SELECT date FROM credit_applications"), text("SELECT date('now','localtime')"));
}

TEST_F(CreditsTest, ExactRemainderIsAllowedAndOneMoreIsNot) {
    ASSERT_TRUE(db.run(documents::apply_credit_note, 1, 2, 1, 2000).has_value());
    // After 2000 of 3000 the note has 1000 left. Invoice 3 could still take 2000, so the refusal
    // of 1001 comes from the credit and not from the invoice's balance.
    auto over = db.run(documents::apply_credit_note, 1, 2, 3, 1001);
    ASSERT_FALSE(over.has_value());
    EXPECT_EQ(over.error().text(), "Amount exceeds the credit remaining");
    ASSERT_TRUE(db.run(documents::apply_credit_note, 1, 2, 3, 1000).has_value());
    EXPECT_EQ(credited(2), 3000);
    EXPECT_EQ(credited(3), 1000);
}

TEST_F(CreditsTest, RefusalsInTheirOrder) {
    struct Case {
        const char* title;
        const char* setup;
        std::int64_t note;
        std::int64_t invoice;
        std::int64_t amount;
        const char* text;
    };
    // Cases with two faults at once fix the order of the checks: the amount comes before any
    // lookup, and the note's status before the currencies. The two limits are tested apart: 3001
    // exceeds the credit of 3000 but not the invoice's 10000, while 1001 exceeds the balance of
    // 10000 - 9000 = 1000 but not the credit.
    const Case cases[] = {
        {"zero amount", "", 2, 1, 0, "Amount must be greater than zero"},
        {"negative amount before anything is read", "", 99, 99, -5,
         "Amount must be greater than zero"},
        {"credit note missing", "", 99, 1, 100, "not found"},
        {"a quote is no credit note", "", 4, 1, 100, "not found"},
        {"invoice missing", "", 2, 99, 100, "not found"},
        {"invoice of another business", "", 2, 5, 100, "not found"},
        {"draft credit note, currencies differing too",
         "UPDATE documents SET status='draft' WHERE id=2; UPDATE documents SET currency='USD' "
         "WHERE id=1;",
         2, 1, 100, "Finalise the credit note before applying it"},
        {"void credit note", "UPDATE documents SET status='void' WHERE id=2;", 2, 1, 100,
         "Finalise the credit note before applying it"},
        {"void invoice", "UPDATE documents SET status='void' WHERE id=1;", 2, 1, 100,
         "This invoice is void"},
        {"currencies differ", "UPDATE documents SET currency='USD' WHERE id=1;", 2, 1, 100,
         "Credit note and invoice currencies differ"},
        {"more than the credit", "", 2, 1, 3001, "Amount exceeds the credit remaining"},
        {"more than the invoice balance", "UPDATE documents SET paid_total=9000 WHERE id=1;", 2, 1,
         1001, "Amount exceeds the invoice balance"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Puts back what an earlier case's setup may have changed. The credited totals need no
        // reset, because every case is refused before it writes.
        sql("UPDATE documents SET status = CASE kind WHEN 'quote' THEN 'sent' ELSE status END;"
            "UPDATE documents SET status='sent', currency='EUR', paid_total=0 WHERE id IN (1, 2);");
        sql(c.setup);
        expect_refused(c.note, c.invoice, c.amount, c.text);
    }
}

TEST_F(CreditsTest, DraftInvoiceCanReceiveCredit) {
    // Invoice 3 is a draft, and its whole total of 2000 may be credited.
    ASSERT_TRUE(db.run(documents::apply_credit_note, 1, 2, 3, 2000).has_value());
    EXPECT_EQ(credited(3), 2000);
}

TEST_F(CreditsTest, RemovingAnApplicationRecomputesBothSides) {
    ASSERT_TRUE(db.run(documents::apply_credit_note, 1, 2, 1, 1000).has_value());
    ASSERT_TRUE(db.run(documents::apply_credit_note, 1, 2, 1, 500).has_value());
    // The first application has id 1. Taking its 1000 away leaves the 500 of the second on both
    // documents.
    ASSERT_TRUE(db.run(documents::delete_credit_application, 1, 1).has_value());
    EXPECT_EQ(credited(1), 500);
    EXPECT_EQ(credited(2), 500);
    // Removing an application does not remove its log entry, so both remain.
    EXPECT_EQ(count("SELECT count(*) FROM activity_log WHERE action='credit_applied'"), 2);

    // Removing the same one again is refused and must not lower the totals a second time.
    auto missing = db.run(documents::delete_credit_application, 1, 1);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().text(), "not found");
    EXPECT_EQ(credited(1), 500);
}

using PaymentsTest = CreditsTest;

TEST_F(PaymentsTest, CheckReturnsTheBalanceWithoutTheEditedPayment) {
    // The balance is 10000 - 2000 credited - (3000 + 1000) paid = 4000. When payment 1 is being
    // edited its own 3000 must not count against it, which gives 7000.
    sql("UPDATE documents SET credited_total = 2000 WHERE id = 1;"
        "INSERT INTO payments (id, business_id, document_id, date, amount) VALUES"
        " (1, 1, 1, '2024-03-04', 3000), (2, 1, 1, '2024-03-05', 1000);");
    // The check takes an open transaction, so the test holds the lock itself. Declaring it before
    // the guard keeps it held until the guard is gone.
    auto conn = db.lock();
    auto tx = expect_ok(Transaction::begin(*conn));
    const payments::PaymentCheck fresh = expect_ok(payments::check(tx, 1, 1, std::nullopt));
    EXPECT_EQ(fresh.balance, 4000);
    EXPECT_EQ(fresh.number, "INV-1");
    EXPECT_EQ(expect_ok(payments::check(tx, 1, 1, 1)).balance, 7000);
    EXPECT_EQ(expect_ok(payments::check(tx, 1, 3, std::nullopt)).balance, 2000);  // a draft
}

TEST_F(PaymentsTest, CheckRefusesOtherDocuments) {
    sql("UPDATE documents SET status = 'void' WHERE id = 3");
    // Documents 2 and 4 are of the wrong kind, 3 is void, 5 belongs to another business and 99
    // does not exist. The last two give the same answer, so a caller cannot tell them apart.
    const std::pair<std::int64_t, const char*> cases[] = {
        {2, "Payments can only be recorded against invoices"},
        {4, "Payments can only be recorded against invoices"},
        {3, "This invoice is void"},
        {5, "not found"},
        {99, "not found"},
    };
    auto conn = db.lock();
    auto tx = expect_ok(Transaction::begin(*conn));
    for (const auto& [id, message] : cases) {
        auto checked = payments::check(tx, 1, id, std::nullopt);
        ASSERT_FALSE(checked.has_value()) << id;
        EXPECT_EQ(checked.error().text(), message);
    }
}

TEST_F(PaymentsTest, ListNewestFirstWithFilters) {
    // Payments 2 and 3 share a date, so their order shows that the higher id comes first on a tie.
    // Payment 4 belongs to business 2 and must not appear in the lists below.
    sql("INSERT INTO payments (id, business_id, document_id, date, amount, method) VALUES"
        " (1, 1, 1, '2024-03-04', 100, 'cash'), (2, 1, 3, '2024-03-05', 200, NULL),"
        " (3, 1, 1, '2024-03-05', 300, NULL), (4, 2, 5, '2024-03-05', 400, NULL);");
    const auto ids = [&](std::optional<std::string> from, std::optional<std::string> to,
                         std::optional<std::int64_t> customer) {
        std::vector<std::int64_t> out;
        for (const json& r : expect_ok(db.run(payments::list, 1, from, to, customer))) {
            out.push_back(r["id"]);
        }
        return out;
    };
    using Ids = std::vector<std::int64_t>;
    EXPECT_EQ(ids({}, {}, {}), (Ids{3, 2, 1}));
    // Both date limits are inclusive: payments made on the day itself are listed. The customer is
    // that of the invoice, as a payment row names none here.
    EXPECT_EQ(ids("2024-03-05", {}, {}), (Ids{3, 2}));
    EXPECT_EQ(ids({}, "2024-03-04", {}), (Ids{1}));
    EXPECT_EQ(ids({}, {}, 11), (Ids{2}));

    // The upper date leaves payment 1 alone. Its number, currency and customer come from the
    // invoice and the customer, not from the payment row.
    const json first =
        expect_ok(db.run(payments::list, 1, std::nullopt, "2024-03-04", std::nullopt))[0];
    EXPECT_EQ(first["invoice_number"], "INV-1");
    EXPECT_EQ(first["currency"], "EUR");
    EXPECT_EQ(first["customer_name"], "Ann");
    EXPECT_EQ(first["customer_id"], 10);
    EXPECT_EQ(first["method"], "cash");
    EXPECT_EQ(first["document_id"], 1);
}

}  // namespace
}  // namespace tv_db
