#include <string>

#include "docs_fixture.hpp"

namespace docs_test {
namespace {

using DerivedDocuments = DocsTest;
using CreditApplications = DocsTest;

TEST_F(DerivedDocuments, ADuplicateIsAFreshDraftWithTheSameLines) {
    json input = document();
    input["issue_date"] = "2025-01-02";
    input["lines"].push_back(line("2", "7.50"));
    const std::int64_t source = save_with_status(input, "sent");
    pay(source, 1000);

    const std::int64_t copy =
        ok("duplicate_document", {{"business_id", business_}, {"id", source}}).get<std::int64_t>();
    const json doc = get(copy);
    EXPECT_EQ(doc["kind"], "invoice");
    EXPECT_EQ(doc["number"], "INV-0002");
    EXPECT_EQ(doc["status"], "draft");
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
    EXPECT_EQ(column(second, "due_date"), "2025-03-17");

    const std::int64_t invoice = save(document());
    const std::int64_t credit =
        ok("create_credit_note", {{"business_id", business_}, {"invoice_id", invoice}})
            .get<std::int64_t>();
    const std::int64_t credit_copy =
        ok("duplicate_document", {{"business_id", business_}, {"id", credit}}).get<std::int64_t>();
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
    EXPECT_EQ(doc["reference"], "INV-0001");
    EXPECT_EQ(doc["credit_for"],
              json({{"id", invoice}, {"kind", "invoice"}, {"number", "INV-0001"}}));
    EXPECT_EQ(doc["total"], 12000);

    const std::int64_t quote = save(document("quote"));
    const std::string before = snapshot();
    EXPECT_EQ(refused("create_credit_note", {{"business_id", business_}, {"invoice_id", quote}}),
              "Credit notes are created from invoices");
    EXPECT_EQ(refused("create_credit_note", {{"business_id", business_}, {"invoice_id", 9999}}),
              "not found");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(CreditApplications, RefusalsInTheirOrderLeaveNothingBehind) {
    const std::int64_t invoice = save_with_status(priced("invoice", "8.00"), "sent");  // 800
    const std::int64_t credit = save_with_status(priced("credit_note", "50.00"), "sent");
    const std::int64_t draft_credit = save(priced("credit_note", "50.00"));
    json dollars = priced("invoice", "100.00");
    dollars["currency"] = "USD";
    const std::int64_t usd_invoice = save_with_status(dollars, "sent");
    const std::int64_t big_invoice = save_with_status(priced("invoice", "100.00"), "sent");
    const std::int64_t quote = save_with_status(priced("quote", "100.00"), "sent");

    struct Case {
        const char* name;
        std::int64_t credit_note, invoice, amount;
        std::string text;
    };
    const Case cases[] = {
        {"no amount, before the ids", 9999, 9999, 0, "Amount must be greater than zero"},
        {"negative", credit, invoice, -5, "Amount must be greater than zero"},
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
    apply(draft_credit, invoice, 800);
    EXPECT_EQ(get(invoice)["display_status"], "paid");
}

TEST_F(CreditApplications, CreditIsUsedUpAndGivenBack) {
    const std::int64_t first = save_with_status(priced("invoice", "100.00"), "sent");
    const std::int64_t second = save_with_status(priced("invoice", "100.00"), "sent");
    const std::int64_t credit = save_with_status(priced("credit_note", "50.00"), "sent");
    EXPECT_EQ(get(credit)["display_status"], "open");

    const std::int64_t application = apply(credit, first, 3000);
    EXPECT_EQ(get(credit)["display_status"], "partial");
    EXPECT_EQ(get(credit)["balance"], 2000);
    EXPECT_EQ(get(first)["display_status"], "partial");
    EXPECT_EQ(get(first)["credits"][0]["credit_note_number"], "CN-0001");
    EXPECT_EQ(count("SELECT COUNT(*) FROM activity_log WHERE entity='invoice' AND entity_id=?1 AND "
                    "action='credit_applied' AND detail='3000'",
                    {first}),
              1);

    EXPECT_EQ(refused("apply_credit", {{"business_id", business_},
                                       {"credit_note_id", credit},
                                       {"invoice_id", second},
                                       {"amount", 2001}}),
              "Amount exceeds the credit remaining");
    apply(credit, second, 2000);
    EXPECT_EQ(get(credit)["display_status"], "applied");

    ok("remove_credit_application", {{"id", application}});
    EXPECT_EQ(get(credit)["balance"], 3000);
    EXPECT_EQ(get(first)["balance"], 10000);
    EXPECT_EQ(get(first)["display_status"], "sent");
    EXPECT_EQ(refused("remove_credit_application", {{"id", application}}),
              "database error: Query returned no rows");
}

}  // namespace
}  // namespace docs_test
