/*
 * Tests applying a credit note to an invoice and taking the application back. The first test goes
 * through the refusals and shows that they store nothing; the second follows one credit note of
 * 50.00 from open through partial to applied, and then part of the way back. Amounts in the
 * commands are whole cents, so 50.00 is 5000. An application moves two balances at once, the
 * credit note's and the invoice's, and both ends are checked.
 */
#include <string>

#include "docs_fixture.hpp"

namespace docs_test {
namespace {

using CreditApplications = DocsTest;

TEST_F(CreditApplications, RefusalsInTheirOrderLeaveNothingBehind) {
    const std::int64_t invoice = save_with_status(priced("invoice", "8.00"), "sent");  // 800
    const std::int64_t credit = save_with_status(priced("credit_note", "50.00"), "sent");
    // Saved but not sent, so it stays a draft until the end of the test.
    const std::int64_t draft_credit = save(priced("credit_note", "50.00"));
    json dollars = priced("invoice", "100.00");
    dollars["currency"] = "USD";
    const std::int64_t usd_invoice = save_with_status(dollars, "sent");
    // Larger than the credit note, so that a case can exceed the credit without exceeding the
    // invoice.
    const std::int64_t big_invoice = save_with_status(priced("invoice", "100.00"), "sent");
    const std::int64_t quote = save_with_status(priced("quote", "100.00"), "sent");

    struct Case {
        const char* name;
        std::int64_t credit_note, invoice, amount;
        std::string text;
    };
    // Where a case breaks two rules, the expected text shows which is checked first: an amount of
    // 0 or of 2^53 is refused before the unknown ids 9999 are looked up. Near the end, 5001 is one
    // cent over the credit of 5000 but within the invoice of 10000, and 1000 fits the credit but
    // not the invoice of 800. An id of the wrong kind of document gets the same "not found" as an
    // id that does not exist.
    const Case cases[] = {
        {"no amount, before the ids", 9999, 9999, 0, "Amount must be greater than zero"},
        {"negative", credit, invoice, -5, "Amount must be greater than zero"},
        {"beyond 2^53 - 1, before the ids", 9999, 9999, std::int64_t{1} << 53,
         "Amount is too large"},
        {"no credit note", 9999, invoice, 100, "not found"},
        {"an invoice as the credit note", invoice, big_invoice, 100, "not found"},
        {"no invoice", credit, 9999, 100, "not found"},
        {"a quote as the invoice", credit, quote, 100, "not found"},
        {"draft credit note", draft_credit, invoice, 100,
         "Finalise the credit note before applying it"},
        {"another currency", credit, usd_invoice, 100, "Credit note and invoice currencies differ"},
        {"more than the credit", credit, big_invoice, 5001, "Amount exceeds the credit remaining"},
        {"more than the invoice", credit, invoice, 1000, "Amount exceeds the invoice balance"},
    };
    // Taken after the setup and compared once after the loop, so it covers the refusals together.
    const std::string before = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refused("apply_credit", {{"business_id", business_},
                                           {"credit_note_id", c.credit_note},
                                           {"invoice_id", c.invoice},
                                           {"amount", c.amount}}),
                  c.text);
    }
    EXPECT_EQ(snapshot(), before);

    // Once final, the draft's credit can be applied; equal to the balance passes.
    ok("set_document_status",
       {{"business_id", business_}, {"id", draft_credit}, {"status", "sent"}});
    // 800 is the invoice's full balance, still untouched by the refusals above. A limit that
    // refused equal amounts would fail here.
    apply(draft_credit, invoice, 800);
    EXPECT_EQ(get(invoice)["display_status"], "paid");
}

TEST_F(CreditApplications, CreditIsUsedUpAndGivenBack) {
    const std::int64_t first = save_with_status(priced("invoice", "100.00"), "sent");
    const std::int64_t second = save_with_status(priced("invoice", "100.00"), "sent");
    const std::int64_t credit = save_with_status(priced("credit_note", "50.00"), "sent");
    EXPECT_EQ(get(credit)["display_status"], "open");

    // Takes 3000 from both sides: the credit note keeps 2000 and the first invoice still owes
    // 7000. The returned id is needed later to undo it.
    const std::int64_t application = apply(credit, first, 3000);
    EXPECT_EQ(get(credit)["display_status"], "partial");
    EXPECT_EQ(get(credit)["balance"], 2000);
    EXPECT_EQ(get(first)["display_status"], "partial");
    EXPECT_EQ(get(first)["credits"][0]["credit_note_number"], "CN-0001");
    // The log entry belongs to the invoice, not to the credit note, and its detail is the amount
    // in cents as text.
    EXPECT_EQ(count("SELECT COUNT(*) FROM activity_log WHERE entity='invoice' AND entity_id=?1 AND "
                    "action='credit_applied' AND detail='3000'",
                    {first}),
              1);

    // One cent more than the 2000 left. The second invoice owes 10000, so only the credit can be
    // the limit.
    EXPECT_EQ(refused("apply_credit", {{"business_id", business_},
                                       {"credit_note_id", credit},
                                       {"invoice_id", second},
                                       {"amount", 2001}}),
              "Amount exceeds the credit remaining");
    // Exactly what is left, which brings the credit note to 0 and its status to applied.
    apply(credit, second, 2000);
    EXPECT_EQ(get(credit)["display_status"], "applied");

    // Another business cannot remove this business's application.
    const std::int64_t other = add_business();
    // Taken after the other business is added, since adding it writes rows of its own.
    const std::string before = snapshot();
    EXPECT_EQ(refused("remove_credit_application", {{"business_id", other}, {"id", application}}),
              "not found");
    EXPECT_EQ(snapshot(), before);

    // Gives back this application's 3000 alone; the 2000 on the second invoice stays used. So the
    // credit note has 3000 again, not 5000, and the first invoice returns to its full 10000 and to
    // sent.
    ok("remove_credit_application", {{"business_id", business_}, {"id", application}});
    EXPECT_EQ(get(credit)["balance"], 3000);
    EXPECT_EQ(get(first)["balance"], 10000);
    EXPECT_EQ(get(first)["display_status"], "sent");
    // The application is gone after the first removal, so a repeat is refused and cannot give the
    // credit back twice.
    EXPECT_EQ(
        refused("remove_credit_application", {{"business_id", business_}, {"id", application}}),
        "not found");
}

}  // namespace
}  // namespace docs_test
