/*
 * Exercises set_document_status and delete_document on saved invoices, quotes and credit notes.
 * The tests look past the reply at what else must change with a document: its sent time, activity
 * log, payments, applied credit and the quote it was converted from. Refused changes are followed
 * by a check that the stored data stayed as it was. Amounts are whole numbers in hundredths, and
 * the standard document comes to 12000.
 */
#include <string>

#include "docs_fixture.hpp"

namespace docs_test {
namespace {

using DocumentStatus = DocsTest;
using DeleteDocument = DocsTest;

// The word must match exactly, so another case or a leading space is refused. "converted" is
// refused as well: a quote gets that status through convert_quote and not by being set.
TEST_F(DocumentStatus, OnlyFiveWordsExactlyAsWritten) {
    const std::int64_t id = save(document());
    for (const char* status : {"Sent", " sent", "converted", "paid", ""}) {
        SCOPED_TRACE(status);
        // Decided before the document is looked up.
        EXPECT_EQ(refused("set_document_status",
                          {{"business_id", business_}, {"id", 9999}, {"status", status}}),
                  "Invalid status");
        EXPECT_EQ(refused("set_document_status",
                          {{"business_id", business_}, {"id", id}, {"status", status}}),
                  "Invalid status");
    }
    EXPECT_EQ(column(id, "status"), "draft");
    // With a valid word the lookup is reached, and a document of another business is answered like
    // one that does not exist.
    const std::int64_t other = add_business();
    EXPECT_EQ(
        refused("set_document_status", {{"business_id", other}, {"id", id}, {"status", "sent"}}),
        "not found");
}

TEST_F(DocumentStatus, SentAtIsStampedOnceAndEveryChangeLogged) {
    const std::int64_t id = save(document());
    EXPECT_EQ(column(id, "sent_at"), nullptr);
    ok("set_document_status", {{"business_id", business_}, {"id", id}, {"status", "sent"}});
    EXPECT_NE(column(id, "sent_at"), nullptr);
    // An old time is written over the first stamp because two stamps made within the same second
    // would look alike. If the second "sent" below stamped again, this value would be lost.
    exec("UPDATE documents SET sent_at='2020-01-01 00:00:00' WHERE id=?1", {id});
    for (const char* status : {"draft", "sent", "accepted"})
        ok("set_document_status", {{"business_id", business_}, {"id", id}, {"status", status}});
    EXPECT_EQ(column(id, "sent_at"), "2020-01-01 00:00:00");
    EXPECT_EQ(column(id, "status"), "accepted");

    const std::int64_t quote = save(document("quote"));
    ok("set_document_status", {{"business_id", business_}, {"id", quote}, {"status", "accepted"}});
    // The filter leaves out log entries for other actions, such as saving. The whole list is
    // compared, so a second status entry would fail the test too, and the entity must be the
    // document's kind.
    EXPECT_EQ(json(rows("SELECT entity, action, detail FROM activity_log WHERE entity_id=?1 AND "
                        "action LIKE 'status:%'",
                        {quote})),
              json::parse(R"([{"entity":"quote","action":"status:accepted","detail":""}])"));
}

// A void invoice must not hold money, so the void is refused while a payment of 5000 stands. The
// same call goes through once the payment is deleted, which shows that nothing else stood in its
// way.
TEST_F(DocumentStatus, VoidingWaitsUntilThePaymentsAreDeleted) {
    const std::int64_t invoice = save_with_status(document(), "sent");
    const std::int64_t payment = pay(invoice, 5000);
    const std::string before = snapshot();
    EXPECT_EQ(refused("set_document_status",
                      {{"business_id", business_}, {"id", invoice}, {"status", "void"}}),
              "Delete the payments on this invoice before voiding it");
    EXPECT_EQ(snapshot(), before);

    ok("delete_payment", {{"business_id", business_}, {"id", payment}});
    ok("set_document_status", {{"business_id", business_}, {"id", invoice}, {"status", "void"}});
    EXPECT_EQ(get(invoice)["display_status"], "void");
}

// credited_total is kept on both sides: on an invoice it is the credit received, on a credit note
// the credit given out. Voiding either side must remove the applications and lower the figure on
// the other.
TEST_F(DocumentStatus, VoidingGivesAppliedCreditBackToTheOtherSide) {
    const std::int64_t first = save_with_status(document(), "sent");   // 12000
    const std::int64_t second = save_with_status(document(), "sent");  // 12000
    const std::int64_t credit = save_with_status(priced("credit_note", "50.00"), "sent");
    apply(credit, first, 3000);
    apply(credit, second, 1000);
    // 3000 on the first invoice and 1000 on the second.
    EXPECT_EQ(column(credit, "credited_total"), 4000);

    // Voiding an invoice frees the credit used on it.
    ok("set_document_status", {{"business_id", business_}, {"id", first}, {"status", "void"}});
    EXPECT_EQ(column(first, "credited_total"), 0);
    EXPECT_EQ(column(credit, "credited_total"), 1000);
    // This needs the 3000 back. If the first invoice still held it, 4000 here would bring the note
    // to at least 7000, while 50.00 comes to 6000 even with 20 percent tax.
    apply(credit, second, 4000);

    // Voiding the credit note takes it back from every invoice.
    ok("set_document_status", {{"business_id", business_}, {"id", credit}, {"status", "void"}});
    EXPECT_EQ(column(second, "credited_total"), 0);
    EXPECT_EQ(column(credit, "credited_total"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM credit_applications"), 0);
}

// Of the invoices only the draft may go, as removing an issued one would leave a gap in the
// numbering. Quotes and credit notes are deleted in every status tried here, even void.
TEST_F(DeleteDocument, OnlyDraftInvoicesQuotesAndCreditNotesGo) {
    struct Case {
        const char* kind;
        const char* status;
        bool deleted;
    };
    const Case cases[] = {
        {"invoice", "draft", true},     {"invoice", "sent", false},    {"invoice", "void", false},
        {"invoice", "accepted", false}, {"quote", "sent", true},       {"quote", "declined", true},
        {"credit_note", "sent", true},  {"credit_note", "void", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.status);
        const std::int64_t id = save_with_status(document(c.kind), c.status);
        // Read before the delete, since the row is gone afterwards and the number lives on only in
        // the detail of the log entry.
        const std::string number = column(id, "number").get<std::string>();
        // Uses call because a refusal is the right outcome for some of the cases.
        auto reply = call("delete_document", {{"business_id", business_}, {"id", id}});
        EXPECT_EQ(reply.ok, c.deleted) << reply.text;
        if (c.deleted) {
            EXPECT_EQ(count("SELECT COUNT(*) FROM documents WHERE id=?1", {id}), 0);
            EXPECT_EQ(count("SELECT COUNT(*) FROM document_lines WHERE document_id=?1", {id}), 0);
            // Exactly one entry with the kind, the id and the old number must remain.
            EXPECT_EQ(count("SELECT COUNT(*) FROM activity_log WHERE entity=?1 AND entity_id=?2 "
                            "AND action='deleted' AND detail=?3",
                            {c.kind, id, number}),
                      1);
        } else {
            EXPECT_EQ(reply.text,
                      "Only draft invoices can be deleted. Void it instead to keep your numbering "
                      "intact.");
            EXPECT_EQ(column(id, "status"), c.status);
        }
    }
    EXPECT_EQ(refused("delete_document", {{"business_id", business_}, {"id", 9999}}), "not found");
    const std::int64_t kept = save(document());
    // Another business gets the same answer as for an id that does not exist, and the count below
    // shows that the document is still there.
    EXPECT_EQ(refused("delete_document", {{"business_id", add_business()}, {"id", kept}}),
              "not found");
    EXPECT_EQ(count("SELECT COUNT(*) FROM documents WHERE id=?1", {kept}), 1);
}

TEST_F(DeleteDocument, ADraftInvoiceWithPaymentsKeepsThem) {
    // Back to draft after a payment: deleting it would take the money with it.
    const std::int64_t invoice = save(document());
    pay(invoice, 2500);
    // Puts the invoice in draft whatever the payment did to its status. The refusal then has to be
    // about the payment and not about the draft rule.
    ok("set_document_status", {{"business_id", business_}, {"id", invoice}, {"status", "draft"}});
    const std::string before = snapshot();
    EXPECT_EQ(refused("delete_document", {{"business_id", business_}, {"id", invoice}}),
              "Delete the payments on this invoice before deleting it");
    EXPECT_EQ(snapshot(), before);
}

// Deleting the invoice clears the quote's link to it in both cases. The status goes back to
// "accepted" only if it is still "converted"; a quote declined in the meantime stays declined.
TEST_F(DeleteDocument, TheQuoteAnInvoiceCameFromIsReleased) {
    struct Case {
        const char* quote_status_after_conversion;
        const char* status_after_delete;
    };
    for (const Case c : {Case{"converted", "accepted"}, Case{"declined", "declined"}}) {
        SCOPED_TRACE(c.quote_status_after_conversion);
        const std::int64_t quote = save(document("quote"));
        const std::int64_t invoice =
            ok("convert_quote", {{"business_id", business_}, {"id", quote}}).get<std::int64_t>();
        // convert_quote has already set "converted", and set_document_status would refuse that
        // word, so only the other case makes the call.
        if (std::string(c.quote_status_after_conversion) != "converted")
            ok("set_document_status", {{"business_id", business_},
                                       {"id", quote},
                                       {"status", c.quote_status_after_conversion}});
        ok("delete_document", {{"business_id", business_}, {"id", invoice}});
        EXPECT_EQ(column(quote, "status"), c.status_after_delete);
        EXPECT_EQ(column(quote, "converted_to_id"), nullptr);
    }
}

// The credit note is the side being deleted here, and the invoice must owe the full amount again:
// 12000 less 3000 is 9000 before the delete, and 12000 after it.
TEST_F(DeleteDocument, ADeletedCreditNoteNoLongerCreditsItsInvoice) {
    const std::int64_t invoice = save_with_status(document(), "sent");
    const std::int64_t credit = save_with_status(priced("credit_note", "50.00"), "sent");
    apply(credit, invoice, 3000);
    EXPECT_EQ(get(invoice)["balance"], 9000);
    ok("delete_document", {{"business_id", business_}, {"id", credit}});
    EXPECT_EQ(column(invoice, "credited_total"), 0);
    // The application row has to go along with the note, or it would point to a document that no
    // longer exists.
    EXPECT_EQ(count("SELECT COUNT(*) FROM credit_applications"), 0);
    EXPECT_EQ(get(invoice)["balance"], 12000);
}

}  // namespace
}  // namespace docs_test
