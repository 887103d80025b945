/*
 * Runs one sale from quote to credit as a single long test, issuing commands and checking the
 * documents after each step. The steps depend on each other: the invoice comes from the quote, and
 * the credit note and the next invoice come from that invoice. Since one total, 11579 cents, runs
 * through all of them, the later balances follow from it by subtraction. Replies to commands that
 * may be refused are kept whole, so their text can be compared.
 */
#include <string>

#include "docs_fixture.hpp"

namespace docs_test {
namespace {

// The program's core job through its commands alone: a business and a
// customer, a quote with discounts and two taxes, its invoice sent, paid in
// two parts, credited, and the credit taken back.
TEST_F(DocsTest, QuoteToInvoiceToPaymentToCredit) {
    // This business is separate from the one SetUp made. The fixture's save, pay and get are tied
    // to business_, so the lambdas below pass b instead.
    const std::int64_t b =
        ok("create_business",
           {{"input", {{"name", "Studio"}, {"currency", "EUR"}, {"locale", "en-IE"}}},
            {"apply_preset", false}})
            .get<std::int64_t>();
    auto tax = [&](const char* name, const char* rate, bool compound) {
        // Returned as text because that is how a line lists its tax ids.
        return std::to_string(ok("save_tax", {{"business_id", b},
                                              {"id", nullptr},
                                              {"input",
                                               {{"name", name},
                                                {"rate", rate},
                                                {"compound", compound},
                                                {"is_default", !compound}}}})
                                  .get<std::int64_t>());
    };
    const std::string vat = tax("VAT", "20", false);
    const std::string levy = tax("Levy", "5", true);
    const std::int64_t ann =
        ok("save_customer",
           {{"business_id", b}, {"id", nullptr}, {"input", {{"name", "Ann"}, {"currency", "EUR"}}}})
            .get<std::int64_t>();
    // Must be set before the quote is saved, since the number is given then: year 25 and a
    // three-digit counter make Q25-001. Invoices and credit notes keep their own patterns.
    ok("set_setting", {{"business_id", b}, {"key", "numbering.quote"}, {"value", "Q{YY}-{###}"}});

    json quote = {{"kind", "quote"},
                  {"customer_id", ann},
                  {"issue_date", "2025-03-10"},
                  {"valid_until", "2025-04-09"},
                  {"currency", "EUR"},
                  {"discount", {{"kind", "percent"}, {"value", "10"}}},
                  {"lines",
                   {line("3", "19.99", {vat}),
                    line("1", "50.00", {vat, levy}, {{"kind", "percent"}, {"value", "10"}})}}};

    // Totals while editing, in every mode.
    struct Mode {
        const char* price_mode;
        const char* tax_rounding;
        std::int64_t tax_total, total;
    };
    // Exclusive, in cents: after both discounts the lines are 5397 and 4050, net 9447. VAT is 1079
    // and 810, and Levy is 5 % of 4050 + 810, or 243. Tax is 2132 and the total 11579, the same
    // with either rounding.
    for (const Mode m :
         {Mode{"exclusive", "per_line", 2132, 11579},
          Mode{"exclusive", "per_document", 2132, 11579}, Mode{"inclusive", "per_line", 1736, 9447},
          Mode{"inclusive", "per_document", 1735, 9447}}) {
        SCOPED_TRACE(std::string(m.price_mode) + " " + m.tax_rounding);
        // Each pass changes a copy, so the quote saved later names no mode and takes the
        // business's own.
        json edited = quote;
        edited["price_mode"] = m.price_mode;
        edited["tax_rounding"] = m.tax_rounding;
        const json totals = ok("calc_document", {{"business_id", b}, {"input", edited}});
        EXPECT_EQ(totals["tax_total"], m.tax_total);
        EXPECT_EQ(totals["total"], m.total);
        EXPECT_EQ(totals["tax_breakdown"][1]["compound"], true);
    }

    const std::int64_t q =
        ok("save_document", {{"business_id", b}, {"id", nullptr}, {"input", quote}})
            .get<std::int64_t>();
    auto doc = [&](std::int64_t id) {
        return ok("get_document", {{"business_id", b}, {"id", id}});
    };
    EXPECT_EQ(doc(q)["number"], "Q25-001");
    EXPECT_EQ(doc(q)["total"], 11579);
    // The counter holds the number to give next. It is 2 after one saved quote, so the four
    // calculations above used none up.
    EXPECT_EQ(
        count("SELECT next_value FROM number_sequences WHERE business_id=?1 AND kind='quote'", {b}),
        2);

    const std::int64_t inv =
        ok("convert_quote", {{"business_id", b}, {"id", q}}).get<std::int64_t>();
    EXPECT_EQ(doc(inv)["number"], "INV-0001");
    EXPECT_EQ(doc(inv)["reference"], "Q25-001");
    EXPECT_EQ(doc(inv)["total"], 11579);
    EXPECT_EQ(doc(q)["display_status"], "converted");
    ok("set_document_status", {{"business_id", b}, {"id", inv}, {"status", "sent"}});
    EXPECT_EQ(doc(inv)["display_status"], "sent");

    auto pay_b = [&](std::int64_t invoice, std::int64_t amount) {
        return call("add_payment", {{"business_id", b},
                                    {"document_id", invoice},
                                    {"input", {{"date", "2025-03-12"}, {"amount", amount}}}});
    };
    ASSERT_TRUE(pay_b(inv, 5000).ok);
    EXPECT_EQ(doc(inv)["display_status"], "partial");
    EXPECT_EQ(doc(inv)["balance"], 6579);
    // One cent over the 6579 that remain after 5000 of 11579; the exact remainder is accepted
    // next.
    EXPECT_EQ(pay_b(inv, 6580).text, "Payment is more than the balance due");
    ASSERT_TRUE(pay_b(inv, 6579).ok);
    EXPECT_EQ(doc(inv)["display_status"], "paid");

    const std::int64_t cn =
        ok("create_credit_note", {{"business_id", b}, {"invoice_id", inv}}).get<std::int64_t>();
    EXPECT_EQ(doc(cn)["number"], "CN-0001");
    EXPECT_EQ(doc(cn)["total"], 11579);
    auto credit = [&](std::int64_t invoice, std::int64_t amount) {
        return call("apply_credit", {{"business_id", b},
                                     {"credit_note_id", cn},
                                     {"invoice_id", invoice},
                                     {"amount", amount}});
    };
    // The invoice is already paid, yet the draft status is reported first. Once the note is sent,
    // the same call fails on the zero balance.
    EXPECT_EQ(credit(inv, 100).text, "Finalise the credit note before applying it");
    ok("set_document_status", {{"business_id", b}, {"id", cn}, {"status", "sent"}});
    EXPECT_EQ(credit(inv, 100).text, "Amount exceeds the invoice balance");

    // The credit goes to the customer's next invoice instead.
    const std::int64_t next =
        ok("duplicate_document", {{"business_id", b}, {"id", inv}}).get<std::int64_t>();
    ok("set_document_status", {{"business_id", b}, {"id", next}, {"status", "sent"}});
    ASSERT_TRUE(credit(next, 5000).ok);
    EXPECT_EQ(doc(next)["display_status"], "partial");
    EXPECT_EQ(doc(next)["balance"], 6579);
    // The note is partly used as well: 5000 of its 11579 is applied.
    EXPECT_EQ(doc(cn)["display_status"], "partial");
    const json unpaid =
        ok("list_documents",
           {{"business_id", b}, {"filter", {{"kind", "invoice"}, {"status", "unpaid"}}}})["rows"];
    // A partly settled invoice still counts as unpaid, while the first one, paid in full, is left
    // out.
    ASSERT_EQ(unpaid.size(), 1u);
    EXPECT_EQ(unpaid[0]["id"], next);

    const std::int64_t application = doc(next)["credits"][0]["id"];
    ok("remove_credit_application", {{"business_id", b}, {"id", application}});
    // Removing the application restores both sides, the invoice's balance and the note's open
    // status.
    EXPECT_EQ(doc(next)["balance"], 11579);
    EXPECT_EQ(doc(cn)["display_status"], "open");
    // Credit is not a payment, so only the two instalments are listed.
    EXPECT_EQ(ok("list_payments", {{"business_id", b}}).size(), 2u);
}

}  // namespace
}  // namespace docs_test
