/*
 * Checks how payments are added, edited, deleted and listed, and what each does to the invoice
 * they belong to. The tests build invoices with known balances through the fixture, then send
 * amounts just at and just over the limit. Refusals are compared by their exact text, which also
 * shows which check comes first when an input is wrong in two ways. A snapshot taken before a
 * group of refusals and compared after it shows that none of them wrote to the tables it covers.
 */
#include <string>
#include <vector>

#include "docs_fixture.hpp"

namespace docs_test {
namespace {

using Payments = DocsTest;

// Builds only the input part of the command, with the amount in cents. The date is passed on as
// given, so cases can use impossible ones.
json payment(std::int64_t amount, const std::string& date = "2025-03-10") {
    return {{"date", date}, {"amount", amount}};
}

TEST_F(Payments, RefusalsInTheirOrderLeaveNothingBehind) {
    // Total 10000, credited 2000, paid 3000: 5000 is still due.
    const std::int64_t invoice = save_with_status(priced("invoice", "100.00"), "sent");
    // A credit note has to leave draft before its credit can be applied, so it is saved as sent.
    const std::int64_t credit = save_with_status(priced("credit_note", "20.00"), "sent");
    apply(credit, invoice, 2000);
    pay(invoice, 3000);
    const std::int64_t quote = save(document("quote"));
    const std::int64_t void_invoice = save_with_status(document(), "void");
    // A sent invoice with a total of 0 has no balance from the start, so even one cent is too
    // much.
    const std::int64_t zero = save_with_status(priced("invoice", "0"), "sent");

    struct Case {
        const char* name;
        std::int64_t document;
        json input;
        std::string text;
    };
    // The first case has a bad amount and a bad date, and the amount is the one reported. The case
    // over the balance asks for 5001 where 5000 is due, so it fails by a single cent.
    const Case cases[] = {
        {"zero, before the date", invoice, payment(0, "2025-02-30"),
         "Payment amount must be greater than zero"},
        {"negative", invoice, payment(-1), "Payment amount must be greater than zero"},
        {"missing amount",
         invoice,
         {{"date", "2025-03-10"}},
         "Payment amount must be greater than zero"},
        {"month 13", invoice, payment(100, "2025-13-01"), "Invalid payment date"},
        {"30 February", invoice, payment(100, "2025-02-30"), "Invalid payment date"},
        {"no date", invoice, {{"amount", 100}}, "Invalid payment date"},
        {"blanks around the date", invoice, payment(100, " 2025-03-10"), "Invalid payment date"},
        {"no such document", 9999, payment(100), "not found"},
        {"a quote", quote, payment(100), "Payments can only be recorded against invoices"},
        {"void", void_invoice, payment(100), "This invoice is void"},
        {"over the balance", invoice, payment(5001), "Payment is more than the balance due"},
        // Beyond what the page reads exactly, before the balance is looked at.
        {"beyond 2^53 - 1", invoice, payment(std::int64_t{1} << 53), "Amount is too large"},
        {"nothing is due", zero, payment(1), "Payment is more than the balance due"},
    };
    // Created before the snapshot, so any rows that come with a new business are in both copies.
    const std::int64_t other = add_business();
    const std::string before = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            refused("add_payment",
                    {{"business_id", business_}, {"document_id", c.document}, {"input", c.input}}),
            c.text);
    }
    // The invoice exists, but under another business. The answer is the same as for an unknown id,
    // so it does not reveal that the invoice is there.
    EXPECT_EQ(refused("add_payment",
                      {{"business_id", other}, {"document_id", invoice}, {"input", payment(100)}}),
              "not found");
    EXPECT_EQ(snapshot(), before);

    // An amount sent as text fails while the arguments are read, before the payment's own checks.
    // The date is missing too, yet only the type is reported.
    EXPECT_EQ(refused("add_payment", {{"business_id", business_},
                                      {"document_id", invoice},
                                      {"input", {{"amount", "100"}}}}),
              "invalid args `input` for command `add_payment`: invalid type: string \"100\", "
              "expected i64");
    // The exact balance is accepted after all the refusals, which confirms that 5000 was still
    // due: 2000 + 3000 + 5000 = 10000.
    pay(invoice, 5000);
    EXPECT_EQ(get(invoice)["display_status"], "paid");
}

TEST_F(Payments, AFirstPaymentSendsADraftAndIsLogged) {
    // Saved without a status change, so the invoice is still a draft when the payment arrives.
    const std::int64_t invoice = save(document());
    const std::int64_t id = ok("add_payment", {{"business_id", business_},
                                               {"document_id", invoice},
                                               {"input",
                                                {{"date", "2025-03-09"},
                                                 {"amount", 1},
                                                 {"method", "   "},
                                                 {"reference", "  TR-1 "},
                                                 {"notes", nullptr}}}})
                                .get<std::int64_t>();
    const json stored = rows("SELECT * FROM payments WHERE id=?1", {id})[0];
    // A method of blanks only is stored as null, while the reference keeps its text without the
    // surrounding blanks.
    EXPECT_EQ(stored["method"], nullptr);
    EXPECT_EQ(stored["reference"], "TR-1");
    EXPECT_EQ(stored["date"], "2025-03-09");
    // A payment of one cent is enough to move the draft to sent and to set sent_at.
    EXPECT_EQ(column(invoice, "status"), "sent");
    EXPECT_EQ(column(invoice, "paid_total"), 1);
    const json sent_at = column(invoice, "sent_at");
    EXPECT_NE(sent_at, nullptr);
    // The entry is filed under the invoice's id, not the payment's. Its detail joins the amount
    // and the invoice number with a bar.
    EXPECT_EQ(
        json(rows("SELECT entity, action, detail FROM activity_log WHERE entity_id=?1 AND "
                  "action LIKE 'payment%'",
                  {invoice})),
        json::parse(R"([{"entity":"invoice","action":"payment_recorded","detail":"1|INV-0001"}])"));

    // An old time is written in because a second stamp made within the same second could look like
    // the first. If the next payment set sent_at again, the check below would see it.
    exec("UPDATE documents SET sent_at='2020-01-01 00:00:00' WHERE id=?1", {invoice});
    pay(invoice, 100);
    EXPECT_EQ(column(invoice, "sent_at"), "2020-01-01 00:00:00");
    // 1 + 100 is paid of a total of 12000, which is 100.00 plus 20 % VAT.
    EXPECT_EQ(get(invoice)["display_status"], "partial");
}

TEST_F(Payments, AnEditLeavesItsOwnOldAmountOut) {
    const std::int64_t invoice = save_with_status(priced("invoice", "100.00"), "sent");
    const std::int64_t credit = save_with_status(priced("credit_note", "20.00"), "sent");
    apply(credit, invoice, 2000);
    pay(invoice, 3000);
    // This settles the invoice: 2000 credit and 3000 + 5000 paid make 10000. Any edit measured
    // against the plain balance of 0 would now be refused.
    const std::int64_t edited = pay(invoice, 5000);

    auto update = [&](std::int64_t id, json input, std::int64_t business) {
        return call("update_payment", {{"business_id", business}, {"id", id}, {"input", input}});
    };
    // The limit for the edited payment is 10000 - 2000 - 3000 = 5000, as its own old amount is not
    // counted. Saving 5000 again therefore passes, and 4000 brings paid_total down to 7000.
    for (std::int64_t amount : {5000, 4000}) {
        auto reply = update(edited, payment(amount, "2025-03-01"), business_);
        EXPECT_TRUE(reply.ok) << reply.text;
        EXPECT_EQ(column(invoice, "paid_total"), 3000 + amount);
    }
    const std::int64_t other = add_business();
    const std::string before = snapshot();
    // The payment now stands at 4000 with 1000 still due, so the limit is again 5000 and 5001 is
    // one cent too much.
    EXPECT_EQ(update(edited, payment(5001), business_).text,
              "Payment is more than the balance due");
    // Amount and date are both bad here. The amount is reported first, in the same order as when a
    // payment is added.
    EXPECT_EQ(update(edited, payment(0, "x"), business_).text,
              "Payment amount must be greater than zero");
    EXPECT_EQ(update(edited, payment(10, "x"), business_).text, "Invalid payment date");
    EXPECT_EQ(update(9999, payment(10), business_).text, "not found");
    EXPECT_EQ(update(edited, payment(10), other).text, "not found");
    EXPECT_EQ(snapshot(), before);
    // No activity entry for an edit.
    EXPECT_EQ(count("SELECT COUNT(*) FROM activity_log WHERE entity_id=?1 AND action LIKE "
                    "'payment%'",
                    {invoice}),
              2);
}

TEST_F(Payments, DeletingTheOnlyPaymentLeavesTheInvoiceSent) {
    const std::int64_t invoice = save(document());
    // 12000 is the whole total, 100.00 plus 20 % VAT, so one payment takes the invoice from draft
    // to paid.
    const std::int64_t id = pay(invoice, 12000);
    EXPECT_EQ(get(invoice)["display_status"], "paid");
    // Another business cannot delete the payment, and the delete that follows still finds it.
    EXPECT_EQ(refused("delete_payment", {{"business_id", add_business()}, {"id", id}}),
              "not found");
    ok("delete_payment", {{"business_id", business_}, {"id", id}});
    EXPECT_EQ(column(invoice, "paid_total"), 0);
    // The invoice does not go back to the draft it was before the payment; only paid_total returns
    // to 0.
    EXPECT_EQ(column(invoice, "status"), "sent");
    EXPECT_EQ(count("SELECT COUNT(*) FROM activity_log WHERE entity_id=?1 AND "
                    "action='payment_deleted' AND detail=''",
                    {invoice}),
              1);
    // Deleting the same payment twice is refused, as its row is already gone.
    EXPECT_EQ(refused("delete_payment", {{"business_id", business_}, {"id", id}}), "not found");
}

TEST_F(Payments, ListNewestFirstWithinDatesAndCustomer) {
    const std::int64_t other = add_customer(business_, "Bob");
    const std::int64_t ann_invoice = save_with_status(document(), "sent");
    // A copy of the default input with only the customer changed, so both invoices belong to one
    // business.
    json bobs = document();
    bobs["customer_id"] = other;
    const std::int64_t bob_invoice = save_with_status(bobs, "sent");
    const std::int64_t p1 = pay(ann_invoice, 100, "2025-03-01");
    const std::int64_t p2 = pay(bob_invoice, 200, "2025-03-05");
    // Same date as p2 but recorded later, which sets up the tie that the order below has to
    // settle.
    const std::int64_t p3 = pay(ann_invoice, 300, "2025-03-05");
    const std::int64_t p4 = pay(ann_invoice, 400, "2025-03-09");

    auto ids = [&](json args) {
        args["business_id"] = business_;
        std::vector<std::int64_t> out;
        for (const json& row : ok("list_payments", args))
            out.push_back(row["id"].get<std::int64_t>());
        return out;
    };
    using Ids = std::vector<std::int64_t>;
    // Newest date first, and within one date the later payment first, so p3 comes before p2.
    EXPECT_EQ(ids(json::object()), (Ids{p4, p3, p2, p1}));
    // Both ends of the range are included: a range of one day finds the two payments of that day.
    EXPECT_EQ(ids({{"from", "2025-03-05"}, {"to", "2025-03-05"}}), (Ids{p3, p2}));
    // A null bound leaves that side open, so everything up to 4 March is listed.
    EXPECT_EQ(ids({{"from", nullptr}, {"to", "2025-03-04"}}), (Ids{p1}));
    EXPECT_EQ(ids({{"customer_id", other}}), (Ids{p2}));

    const json row = ok("list_payments", {{"business_id", business_}, {"customer_id", other}})[0];
    // Bob's invoice was the second one saved in this business, hence 0002. The row brings the
    // invoice number and customer name along with the payment.
    EXPECT_EQ(row["invoice_number"], "INV-0002");
    EXPECT_EQ(row["customer_name"], "Bob");
    EXPECT_EQ(row["currency"], "EUR");
    EXPECT_EQ(row["amount"], 200);
}

}  // namespace
}  // namespace docs_test
