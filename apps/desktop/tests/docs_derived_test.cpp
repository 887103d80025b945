/*
 * Runs the commands that make one document out of another: duplicating, converting a quote and
 * crediting an invoice. Each test saves a source through the fixture, calls the command with the
 * business and the source's id, then reads the new document back by the id in the reply. Expected
 * numbers such as INV-0002 depend on what the same test saved before, so the order of the saves
 * matters. Refusals are compared by their exact text.
 */
#include <string>

#include "docs_fixture.hpp"

namespace docs_test {
namespace {

using DerivedDocuments = DocsTest;

TEST_F(DerivedDocuments, ADuplicateIsAFreshDraftWithTheSameLines) {
    json input = document();
    input["issue_date"] = "2025-01-02";
    input["lines"].push_back(line("2", "7.50"));
    // The source is sent, part paid and dated in January, so any of these carried over to the copy
    // shows up in the checks below.
    const std::int64_t source = save_with_status(input, "sent");
    pay(source, 1000);

    const std::int64_t copy =
        ok("duplicate_document", {{"business_id", business_}, {"id", source}}).get<std::int64_t>();
    const json doc = get(copy);
    EXPECT_EQ(doc["kind"], "invoice");
    EXPECT_EQ(doc["number"], "INV-0002");
    EXPECT_EQ(doc["status"], "draft");
    // Dates start again from the fixture's current day, 2025-03-10; thirty days of terms lead to
    // 2025-04-09.
    EXPECT_EQ(doc["issue_date"], "2025-03-10");
    EXPECT_EQ(doc["due_date"], "2025-04-09");
    EXPECT_EQ(doc["lines"].size(), 2u);
    EXPECT_EQ(doc["lines"][1]["unit_price"], "7.50");
    EXPECT_EQ(doc["total"], get(source)["total"]);
    EXPECT_EQ(doc["payments"], json::array());
    EXPECT_EQ(doc["paid_total"], 0);

    // The customer's own terms win over the business's.
    exec("UPDATE customers SET payment_terms_days=7 WHERE id=?1", {customer_});
    const std::int64_t second =
        ok("duplicate_document", {{"business_id", business_}, {"id", source}}).get<std::int64_t>();
    // Seven days replace the thirty used above: 2025-03-10 plus 7 is 2025-03-17.
    EXPECT_EQ(column(second, "due_date"), "2025-03-17");

    const std::int64_t invoice = save(document());
    const std::int64_t credit =
        ok("create_credit_note", {{"business_id", business_}, {"invoice_id", invoice}})
            .get<std::int64_t>();
    const std::int64_t credit_copy =
        ok("duplicate_document", {{"business_id", business_}, {"id", credit}}).get<std::int64_t>();
    // The copy stays a credit note but loses its link to the invoice, and it gets neither a due
    // date nor a valid-until date.
    EXPECT_EQ(column(credit_copy, "kind"), "credit_note");
    EXPECT_EQ(column(credit_copy, "credit_for_id"), nullptr);
    EXPECT_EQ(column(credit_copy, "due_date"), nullptr);
    EXPECT_EQ(column(credit_copy, "valid_until"), nullptr);

    EXPECT_EQ(refused("duplicate_document", {{"business_id", business_}, {"id", 9999}}),
              "not found");
}

TEST_F(DerivedDocuments, AQuoteIsConvertedOnce) {
    json with_reference = document("quote");
    with_reference["reference"] = "PO-17";
    struct Case {
        json input;
        const char* reference;
    };
    // The first quote brings no reference, so its own number QUO-0001 goes onto the invoice; the
    // second brings PO-17, which must be kept.
    for (const Case& c : {Case{document("quote"), "QUO-0001"}, Case{with_reference, "PO-17"}}) {
        SCOPED_TRACE(c.reference);
        const std::int64_t quote = save(c.input);
        const std::int64_t invoice =
            ok("convert_quote", {{"business_id", business_}, {"id", quote}}).get<std::int64_t>();
        const json made = get(invoice);
        EXPECT_EQ(made["kind"], "invoice");
        EXPECT_EQ(made["status"], "draft");
        EXPECT_EQ(made["reference"], c.reference);
        EXPECT_EQ(made["converted_from"]["id"], quote);
        const json converted = get(quote);
        EXPECT_EQ(converted["status"], "converted");
        EXPECT_EQ(converted["converted_to"],
                  json({{"id", invoice}, {"kind", "invoice"}, {"number", made["number"]}}));
        EXPECT_EQ(count("SELECT COUNT(*) FROM activity_log WHERE entity='quote' AND entity_id=?1 "
                        "AND action='converted' AND detail=?2",
                        {quote, std::to_string(invoice)}),
                  1);

        // Converting again answers with the same invoice id and must not write: a second invoice
        // or log entry would change the snapshot.
        const std::string before = snapshot();
        EXPECT_EQ(ok("convert_quote", {{"business_id", business_}, {"id", quote}}), invoice);
        EXPECT_EQ(snapshot(), before);
    }

    const std::int64_t invoice = save(document());
    EXPECT_EQ(refused("convert_quote", {{"business_id", business_}, {"id", invoice}}),
              "Only quotes can be converted");
    EXPECT_EQ(refused("convert_quote", {{"business_id", business_}, {"id", 9999}}), "not found");
}

TEST_F(DerivedDocuments, ACreditNoteCopiesItsInvoice) {
    json input = document();
    input["reference"] = "PO-1";
    const std::int64_t invoice = save_with_status(input, "sent");
    const std::int64_t credit =
        ok("create_credit_note", {{"business_id", business_}, {"invoice_id", invoice}})
            .get<std::int64_t>();
    const json doc = get(credit);
    EXPECT_EQ(doc["kind"], "credit_note");
    EXPECT_EQ(doc["number"], "CN-0001");
    EXPECT_EQ(doc["status"], "draft");
    // The reference becomes the invoice's number; the invoice's own reference, PO-1, is not
    // carried over.
    EXPECT_EQ(doc["reference"], "INV-0001");
    EXPECT_EQ(doc["credit_for"],
              json({{"id", invoice}, {"kind", "invoice"}, {"number", "INV-0001"}}));
    EXPECT_EQ(doc["total"], 12000);

    const std::int64_t quote = save(document("quote"));
    // Taken after the quote is saved, so a difference at the end can come only from the two
    // refused calls.
    const std::string before = snapshot();
    EXPECT_EQ(refused("create_credit_note", {{"business_id", business_}, {"invoice_id", quote}}),
              "Credit notes are created from invoices");
    EXPECT_EQ(refused("create_credit_note", {{"business_id", business_}, {"invoice_id", 9999}}),
              "not found");
    EXPECT_EQ(snapshot(), before);
}

}  // namespace
}  // namespace docs_test
