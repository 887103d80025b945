/*
 * Checks how documents are calculated, saved, numbered and listed, by sending commands through the
 * fixture and reading the replies or the database. The first tests calculate inputs without saving
 * them; the next save documents and look at what was stored, logged or refused; the last read them
 * back through lists, single reads and defaults. Prices go in as decimal text such as "100.00" and
 * amounts come back as whole cents such as 10000. Where a save must be refused, a snapshot from
 * before the call is compared with one from after it. Several tests build on their own earlier
 * saves, so their steps cannot be reordered.
 */
#include <string>
#include <vector>

#include "docs_fixture.hpp"

namespace docs_test {
namespace {

using Totals = DocsTest;
using SaveDocument = DocsTest;
using DocumentReads = DocsTest;

TEST_F(Totals, PriceModesAndRoundingsFromTheInputOrElseTheBusiness) {
    struct Case {
        const char* name;
        // A null here leaves the choice to the business's setting.
        json price_mode, tax_rounding;  // of the input
        const char* business_mode;      // of the business
        const char* business_rounding;
        bool inclusive;
        std::int64_t vat, levy, tax_total, taxable_total, total;
    };
    // With exclusive prices tax is added on top: 9447 + 1889 + 243 = 11579. With inclusive prices
    // the total stays 9447 and the tax is taken out of it: 7711 + 1736, or 7712 + 1735. The cent
    // of difference comes from the rounding: per line the VAT adds up to 1543, per document it is
    // 1542.
    const Case cases[] = {
        {"exclusive per line", "exclusive", "per_line", "inclusive", "per_document", false, 1889,
         243, 2132, 9447, 11579},
        {"inclusive per line", "inclusive", "per_line", "exclusive", "per_line", true, 1543, 193,
         1736, 7711, 9447},
        {"inclusive per document", "inclusive", "per_document", "exclusive", "per_line", true, 1542,
         193, 1735, 7712, 9447},
        {"the business's modes", nullptr, nullptr, "inclusive", "per_document", true, 1542, 193,
         1735, 7712, 9447},
        {"input wins over the business", "exclusive", nullptr, "inclusive", "per_document", false,
         1889, 243, 2132, 9447, 11579},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Wherever the input names a price mode, the business is given the opposite one, so a
        // result worked out from the wrong source cannot pass.
        exec("UPDATE businesses SET price_mode=?2, tax_rounding=?3 WHERE id=?1",
             {business_, c.business_mode, c.business_rounding});
        json input = worked_example();
        input["price_mode"] = c.price_mode;
        input["tax_rounding"] = c.tax_rounding;
        const json totals = ok("calc_document", {{"business_id", business_}, {"input", input}});
        EXPECT_EQ(totals["tax_inclusive"], c.inclusive);
        // The subtotal already has the 500 of line discounts taken off. The document discount
        // comes off next: 10497 - 1050 = 9447, the amount the tax modes then work on.
        EXPECT_EQ(totals["subtotal"], 10497);
        EXPECT_EQ(totals["line_discount_total"], 500);
        EXPECT_EQ(totals["discount"], 1050);
        EXPECT_EQ(totals["tax_total"], c.tax_total);
        EXPECT_EQ(totals["taxable_total"], c.taxable_total);
        EXPECT_EQ(totals["total"], c.total);
        ASSERT_EQ(totals["tax_breakdown"].size(), 2u);
        EXPECT_EQ(totals["tax_breakdown"][0]["tax_id"], std::to_string(vat_));
        EXPECT_EQ(totals["tax_breakdown"][0]["amount"], c.vat);
        EXPECT_EQ(totals["tax_breakdown"][1]["tax_id"], std::to_string(levy_));
        EXPECT_EQ(totals["tax_breakdown"][1]["compound"], true);
        EXPECT_EQ(totals["tax_breakdown"][1]["amount"], c.levy);
        // The document discount is spread over the lines; the second line bears 450 of the 1050.
        EXPECT_EQ(totals["lines"][1]["doc_discount"], 450);
    }
}

TEST_F(Totals, MembersComeInTheirDeclaredOrder) {
    auto reply = call("calc_document", {{"business_id", business_}, {"input", worked_example()}});
    ASSERT_TRUE(reply.ok) << reply.text;
    // The reply is parsed from its text into ordered_json because the plain json type sorts its
    // keys and would hide the order in which they were sent.
    const auto totals = nlohmann::ordered_json::parse(reply.text);
    auto keys = [](const nlohmann::ordered_json& object) {
        std::vector<std::string> names;
        for (const auto& [key, value] : object.items())
            names.push_back(key);
        return names;
    };
    EXPECT_EQ(keys(totals),
              (std::vector<std::string>{"currency", "exponent", "tax_inclusive", "lines",
                                        "subtotal", "line_discount_total", "discount",
                                        "taxable_total", "tax_breakdown", "tax_total", "total"}));
    EXPECT_EQ(keys(totals["lines"][0]),
              (std::vector<std::string>{"gross", "line_discount", "amount", "doc_discount",
                                        "taxable", "taxes", "tax_total", "total"}));
    EXPECT_EQ(keys(totals["lines"][1]["taxes"][0]), (std::vector<std::string>{"tax_id", "amount"}));
    EXPECT_EQ(keys(totals["tax_breakdown"][0]),
              (std::vector<std::string>{"tax_id", "name", "rate", "compound", "base", "amount"}));
    // The rate is sent as text, not as a number.
    EXPECT_EQ(totals["tax_breakdown"][0]["rate"], "20");
}

TEST_F(Totals, WhichRatesALineGets) {
    const std::int64_t archived = add_tax(business_, "Old", "10", false);
    // The rate is archived before any line uses it, so the first case shows that archiving does
    // not stop a rate from being calculated.
    ok("archive_tax", {{"business_id", business_}, {"id", archived}});
    const std::int64_t other_business = add_business();
    const std::int64_t foreign = add_tax(other_business, "Foreign", "50", false);
    struct Case {
        const char* name;
        json tax_ids;
        bool exempt, reverse_charge;
        std::int64_t tax_total;
    };
    // The line is 100.00, so the archived 10% gives 1000. The foreign 50% would have given 5000
    // and the VAT of 20% would have given 2000, so a rate applied by mistake changes the total
    // visibly.
    const Case cases[] = {
        {"an archived rate still applies", {std::to_string(archived)}, false, false, 1000},
        {"another business's rate adds nothing", {std::to_string(foreign)}, false, false, 0},
        {"a text that is no id adds nothing", {"VAT"}, false, false, 0},
        {"tax exempt", {std::to_string(vat_)}, true, false, 0},
        {"reverse charge", {std::to_string(vat_)}, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json input = document();
        input["lines"] = {line("1", "100.00", c.tax_ids)};
        input["tax_exempt"] = c.exempt;
        input["reverse_charge"] = c.reverse_charge;
        const json totals = ok("calc_document", {{"business_id", business_}, {"input", input}});
        EXPECT_EQ(totals["tax_total"], c.tax_total);
        EXPECT_EQ(totals["total"], 10000 + c.tax_total);
        // Zero tax must come from having no tax entries on the line, not from an entry with amount
        // zero.
        if (c.tax_total == 0) {
            EXPECT_EQ(totals["lines"][0]["taxes"], json::array());
        }
    }
}

TEST_F(Totals, NothingIsCheckedButTheBusinessAndTheFigures) {
    // There is no kind, customer or date here, and the currency code is made up; the calculation
    // still answers, with two decimals for the code.
    json odd = {{"currency", "XYZ"}, {"lines", json::array()}};
    const json empty = ok("calc_document", {{"business_id", business_}, {"input", odd}});
    EXPECT_EQ(empty["currency"], "XYZ");
    EXPECT_EQ(empty["exponent"], 2);
    EXPECT_EQ(empty["lines"], json::array());
    EXPECT_EQ(empty["total"], 0);

    EXPECT_EQ(refused("calc_document", {{"business_id", 999}, {"input", document()}}), "not found");

    // The product is 10^22 cents, while a 64-bit integer ends near 9.2 * 10^18, so the figure has
    // to be refused instead of wrapping around.
    json huge = document();
    huge["lines"] = {line("100000000000000000", "1000.00")};
    EXPECT_EQ(refused("calc_document", {{"business_id", business_}, {"input", huge}}),
              "Amount is too large");

    // An argument of the wrong type is refused with a text that names the argument, the command
    // and the value received.
    EXPECT_EQ(refused("calc_document", {{"business_id", business_}, {"input", "invoice"}}),
              "invalid args `input` for command `calc_document`: invalid type: string "
              "\"invoice\", expected struct DocumentInput");
}

TEST_F(SaveDocument, RefusalsInTheirOrderLeaveNothingBehind) {
    save(document());  // numbers and activity to keep
    struct Case {
        const char* name;
        json change;  // members replacing the valid document's
        std::string text;
        std::int64_t business = 0;  // 0: the fixture's
        json id = nullptr;
    };
    // Some cases break two members at once to fix which one is reported: the customer before the
    // issue date, the due date before valid-until. The bad date is quoted as it was sent, with its
    // leading blank. The last case relies on the document saved above holding INV-0001.
    const Case cases[] = {
        {"kind in another case", {{"kind", "Invoice"}}, "Unknown document type"},
        {"no kind", {{"kind", ""}}, "Unknown document type"},
        {"no customer comes before the date",
         {{"customer_id", 0}, {"issue_date", "x"}},
         "Choose a customer"},
        {"impossible day", {{"issue_date", "2025-02-30"}}, "Invalid date: 2025-02-30"},
        {"empty issue date", {{"issue_date", ""}}, "Enter the issue date"},
        {"blank issue date", {{"issue_date", "  "}}, "Enter the issue date"},
        {"due date before valid-until",
         {{"due_date", "31/12/2025"}, {"valid_until", "2025-13-01"}},
         "Invalid date: 31/12/2025"},
        {"valid-until", {{"valid_until", " 2025-13-01"}}, "Invalid date:  2025-13-01"},
        {"four letters", {{"currency", "EURO"}}, "Invalid currency"},
        {"no currency", {{"currency", ""}}, "Invalid currency"},
        {"a customer no row has", {{"customer_id", 9999}}, "Choose a customer"},
        {"a business no row has", json::object(), "not found", 999},
        {"a document the business lacks", json::object(), "not found", 0, 9999},
        {"figures that do not fit",
         {{"lines", {line("100000000000000000", "1000.00")}}},
         "Amount is too large"},
        {"a number in use", {{"number", "INV-0001"}}, "Number INV-0001 is already used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json input = document();
        // Whole top-level members are replaced, so a case that gives lines drops the valid
        // document's lines. An empty change leaves a valid input, and then the business or the id
        // is the only cause of the refusal.
        input.update(c.change);
        const std::string before = snapshot();
        EXPECT_EQ(refused("save_document", {{"business_id", c.business ? c.business : business_},
                                            {"id", c.id},
                                            {"input", input}}),
                  c.text);
        // A number drawn or a log entry written before the refusal would show here.
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(SaveDocument, ATotalNeverDropsBelowWhatIsSettled) {
    // The invoice: 100.00, paid 50.00 and credited 20.00 of the credit note's 30.00.
    const std::int64_t invoice = save_with_status(priced("invoice", "100.00"), "sent");
    const std::int64_t credit = save_with_status(priced("credit_note", "30.00"), "sent");
    apply(credit, invoice, 2000);
    pay(invoice, 5000);
    // Settled by credit alone, and by payment alone.
    const std::int64_t credited = save_with_status(priced("invoice", "10.00"), "sent");
    // This takes 5.00 more from the same credit note, so 25.00 of its 30.00 is now applied: 20.00
    // to the first invoice and 5.00 to this one.
    apply(credit, credited, 500);
    const std::int64_t paid = save_with_status(priced("invoice", "10.00"), "sent");
    pay(paid, 1000);
    const std::string invoice_text =
        "The new total is less than what has been paid and credited on this invoice";
    const std::string credit_text =
        "The new total is less than the credit already applied from this credit note";

    struct Case {
        const char* name;
        std::int64_t document;
        std::string kind;
        json lines;
        std::string text;  // empty: it saves
    };
    // The cases run in order on the same documents. The first invoice has 50.00 + 20.00 = 70.00
    // settled, so 69.99 is refused and 2 x 35.00 is accepted. The other limits are 5.00, 10.00 and
    // 25.00, each tried one cent below. The cases that save come last, because they change the
    // stored totals.
    const Case cases[] = {
        {"below payments and credit", invoice, "invoice", {line("1", "69.99")}, invoice_text},
        {"fewer lines", invoice, "invoice", json::array(), invoice_text},
        {"lower quantity", invoice, "invoice", {line("0.5", "100.00")}, invoice_text},
        {"below the credit alone", credited, "invoice", {line("1", "4.99")}, invoice_text},
        {"below the payment alone", paid, "invoice", {line("1", "9.99")}, invoice_text},
        {"below the credit applied", credit, "credit_note", {line("1", "24.99")}, credit_text},
        {"a credit note with no lines", credit, "credit_note", json::array(), credit_text},
        {"equal to what is settled", invoice, "invoice", {line("2", "35.00")}, ""},
        {"the credit note equal to its credit", credit, "credit_note", {line("1", "25.00")}, ""},
        {"above it again", invoice, "invoice", {line("1", "80.00")}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The price of zero is only a placeholder; the case's lines replace it.
        json input = priced(c.kind, "0");
        input["lines"] = c.lines;
        const json args = {{"business_id", business_}, {"id", c.document}, {"input", input}};
        if (c.text.empty()) {
            // A changed document keeps its id, and the save returns it.
            EXPECT_EQ(ok("save_document", args), c.document);
            continue;
        }
        const std::string before = snapshot();
        EXPECT_EQ(refused("save_document", args), c.text);
        EXPECT_EQ(snapshot(), before);
    }
    // These are the totals of the last successful saves, 80.00 and 25.00; the refused ones left no
    // trace.
    EXPECT_EQ(column(invoice, "total"), 8000);
    EXPECT_EQ(column(credit, "total"), 2500);

    // At the border the invoice is settled exactly; a draft with nothing on it may go to zero.
    json border = priced("invoice", "70.00");
    ok("save_document", {{"business_id", business_}, {"id", invoice}, {"input", border}});
    // 70.00 less 50.00 paid and 20.00 credited leaves nothing open, so the invoice shows as paid
    // although no payment was added now.
    EXPECT_EQ(get(invoice)["balance"], 0);
    EXPECT_EQ(get(invoice)["display_status"], "paid");
    const std::int64_t draft = save(priced("invoice", "10.00"));
    EXPECT_EQ(save(priced("invoice", "0"), draft), draft);
}

TEST_F(SaveDocument, BlanksAroundDatesAndCurrencyPass) {
    // Dates are trimmed before they are read, and a date of blanks counts as none. That is allowed
    // for the due date and valid-until, while a blank issue date is refused elsewhere in these
    // tests.
    json input = document();
    input["issue_date"] = " 2025-03-01 ";
    input["due_date"] = "  ";
    input["valid_until"] = "";
    input["currency"] = "usd";
    const std::int64_t id = save(input);
    const json stored = get(id);
    EXPECT_EQ(stored["issue_date"], "2025-03-01");
    EXPECT_EQ(stored["due_date"], nullptr);
    EXPECT_EQ(stored["currency"], "USD");

    // Blanks around a currency are dropped before its length is checked; with them the code would
    // have five characters.
    input["currency"] = " EUR ";
    save(input);
}

TEST_F(SaveDocument, NumbersComeFromThePatternAndSkipThoseInUse) {
    // The setting's value is stored as JSON, so the pattern is written with its quotes through
    // dump().
    exec("INSERT INTO settings (business_id, key, value) VALUES (?1, 'numbering.invoice', ?2)",
         {business_, json("A-{YYYY}-{###}").dump()});
    const std::int64_t first = save(document());
    EXPECT_EQ(get(first)["number"], "A-2025-001");
    // The sequence stores the next number to try, not the last one used: 2 once 001 is taken.
    EXPECT_EQ(count("SELECT next_value FROM number_sequences WHERE business_id=?1 AND "
                    "kind='invoice'",
                    {business_}),
              2);

    // A number typed by hand takes 002, which the sequence would have given out next. The
    // following save has to step over it to 003 and leave the sequence at 4, or it would collide
    // with the typed number.
    json typed = document();
    typed["number"] = "A-2025-002";
    save(typed);
    const std::int64_t third = save(document());
    EXPECT_EQ(get(third)["number"], "A-2025-003");
    EXPECT_EQ(count("SELECT next_value FROM number_sequences WHERE business_id=?1 AND "
                    "kind='invoice'",
                    {business_}),
              4);

    // Each kind numbers on its own; a quote may reuse an invoice's number.
    json quote = document("quote");
    // The quote starts at its own 0001 and in its own pattern; the setting above is for invoices
    // only.
    EXPECT_EQ(get(save(quote))["number"], "QUO-0001");
    quote["number"] = "A-2025-001";
    save(quote);

    // A document keeps its own number when saved with it.
    json again = document();
    // The check for a number in use must leave out the document being saved, or no document could
    // be edited without changing its number.
    again["number"] = "A-2025-001";
    again["reference"] = "PO-9";
    EXPECT_EQ(save(again, first), first);
    EXPECT_EQ(get(first)["reference"], "PO-9");
}

TEST_F(SaveDocument, NewAndChangedDocumentsAreStoredAndLogged) {
    json input = worked_example();
    input["status"] = "sent";
    const std::int64_t id = save(input);
    json stored = get(id);
    EXPECT_EQ(stored["kind"], "invoice");
    EXPECT_EQ(stored["status"], "sent");
    EXPECT_NE(stored["sent_at"], nullptr);
    // This is the same total as in the calculation of exclusive prices: 9447 + 2132.
    EXPECT_EQ(stored["total"], 11579);
    EXPECT_EQ(stored["lines"].size(), 2u);
    // The breakdown is read back as an array with one entry per tax; as plain text its size would
    // be 1.
    EXPECT_EQ(stored["breakdown_json"].size(), 2u);

    // A save never changes the kind; a blank status keeps the stored one.
    json changed = document("quote");
    // The stored status is "sent", so a blank that was saved as it is, or turned into a draft,
    // would be noticed.
    changed["status"] = " ";
    EXPECT_EQ(save(changed, id), id);
    stored = get(id);
    EXPECT_EQ(stored["kind"], "invoice");
    EXPECT_EQ(stored["status"], "sent");
    // The new lines replace the old ones instead of being added to them.
    EXPECT_EQ(stored["lines"].size(), 1u);
    EXPECT_EQ(stored["total"], 12000);
    // Creating logs the document's number, updating logs an empty detail. Both entries carry the
    // stored kind, invoice, even though the second save sent "quote".
    EXPECT_EQ(
        json(rows("SELECT entity, action, detail FROM activity_log WHERE entity='invoice' AND "
                  "entity_id=?1 ORDER "
                  "BY id",
                  {id})),
        json::parse(R"([{"action":"created","detail":"INV-0001","entity":"invoice"},
                              {"action":"updated","detail":"","entity":"invoice"}])"));

    ok("set_document_status", {{"business_id", business_}, {"id", id}, {"status", "void"}});
    // The input itself is valid, as it was saved before, so the stored status alone causes the
    // refusal.
    EXPECT_EQ(refused("save_document", {{"business_id", business_}, {"id", id}, {"input", input}}),
              "A void document cannot be edited");
    // Set back to draft, it can be edited again.
    ok("set_document_status", {{"business_id", business_}, {"id", id}, {"status", "draft"}});
    // A null status leaves the draft as it is, as a blank one does.
    input["status"] = nullptr;
    save(input, id);
}

TEST_F(DocumentReads, ListFiltersOfTheCommand) {
    // The three documents differ in customer, date, kind and status, so each filter below picks
    // out a known subset.
    const std::int64_t other = add_customer(business_, "Bob");
    json early = document();
    early["issue_date"] = "2025-01-05";
    const std::int64_t inv1 = save(early);
    json overdue = document();
    overdue["issue_date"] = "2025-02-01";
    overdue["due_date"] = "2025-03-01";
    overdue["reference"] = "PO_7";
    const std::int64_t inv2 = save_with_status(overdue, "sent");
    json quote = document("quote");
    quote["customer_id"] = other;
    const std::int64_t quo = save(quote);

    // Returns the ids in the order of the reply, so the checks cover the sorting as well as the
    // filter.
    auto ids = [&](json filter) {
        std::vector<std::int64_t> out;
        const json reply = ok("list_documents", {{"business_id", business_}, {"filter", filter}});
        for (const json& row : reply["rows"])
            out.push_back(row["id"].get<std::int64_t>());
        return out;
    };
    using Ids = std::vector<std::int64_t>;
    // The newest issue date comes first.
    EXPECT_EQ(ids(json::object()), (Ids{quo, inv2, inv1}));
    // A search of blanks is the same as no search.
    EXPECT_EQ(ids({{"kind", "invoice"}, {"search", "  "}}), (Ids{inv2, inv1}));
    EXPECT_EQ(ids({{"search", "inv"}}), (Ids{inv2, inv1}));
    EXPECT_EQ(ids({{"search", "po_"}}), (Ids{inv2}));
    // The draft invoice is not counted as unpaid.
    EXPECT_EQ(ids({{"status", "unpaid"}}), (Ids{inv2}));
    // Overdue is not a stored status: it follows from the due date of a sent invoice. A null
    // filter member is treated as left out.
    EXPECT_EQ(ids({{"status", "overdue"}, {"kind", nullptr}}), (Ids{inv2}));
    // Both ends of the range belong to it, so a single day can be asked for.
    EXPECT_EQ(ids({{"from", "2025-02-01"}, {"to", "2025-02-01"}}), (Ids{inv2}));
    EXPECT_EQ(ids({{"customer_id", other}}), (Ids{quo}));
    // A limit of 0 returns no rows, while a negative one lifts the limit. Unknown filter members
    // are ignored.
    EXPECT_EQ(ids({{"limit", 0}}), Ids{});
    EXPECT_EQ(ids({{"limit", -1}, {"ignored", true}}), (Ids{quo, inv2, inv1}));

    const json row =
        ok("list_documents", {{"business_id", business_}, {"filter", {{"limit", 1}}}})["rows"][0];
    EXPECT_EQ(row["display_status"], "draft");
    EXPECT_EQ(row["customer_name"], "Bob");
    const json late = ok("list_documents", {{"business_id", business_},
                                            {"filter", {{"status", "overdue"}}}})["rows"][0];
    // From the due date 2025-03-01 to the fixture's day 2025-03-10 are 9 days.
    EXPECT_EQ(late["overdue_days"], 9);
    EXPECT_EQ(late["balance"], 12000);

    // A wrong type inside the filter and a filter that is left out altogether give different
    // texts; both name the argument and the command.
    EXPECT_EQ(refused("list_documents", {{"business_id", business_}, {"filter", {{"limit", "9"}}}}),
              "invalid args `filter` for command `list_documents`: invalid type: string \"9\", "
              "expected i64");
    EXPECT_EQ(refused("list_documents", {{"business_id", business_}}),
              "invalid args `filter` for command `list_documents`: command list_documents missing "
              "required key filter");
}

// A business chasing its debts sees every overdue invoice up to the limit,
// however many newer invoices are paid, and is told when the limit cut the list.
TEST_F(DocumentReads, StatusFiltersBeforeTheLimitAndSaysWhenItCut) {
    // 12,000 invoices, newest first by issue date: two of every three are
    // overdue, every third is paid; the newest 4,000 are all paid.
    exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000) "
        "INSERT INTO documents (business_id, kind, number, status, customer_id, issue_date, "
        "due_date, currency, total, paid_total) SELECT ?1, 'invoice', 'N-' || i, 'sent', ?2, "
        "date('2015-01-01', '+' || (i / 4) || ' days'), "
        "date('2015-01-01', '+' || (i / 4 + 30) || ' days'), 'EUR', 1000, "
        "CASE WHEN i > 8000 OR i % 3 = 0 THEN 1000 ELSE 0 END FROM n",
        {business_, customer_});
    // Rebuilds the expected order from the numbers alone. Four invoices share each date, since i /
    // 4 is a whole-number division, and among these the later row comes first. The last due date
    // falls in 2023, so every unpaid invoice is overdue by the fixture's day.
    std::vector<std::int64_t> overdue;
    for (std::int64_t i = 8000; i >= 1; --i)
        if (i % 3 != 0)
            overdue.push_back(i);
    // There are 8000 - 2666 = 5334 of them. With 5000 or fewer, the default limit would cut
    // nothing and the first cases would prove nothing.
    ASSERT_GT(overdue.size(), 5000U);

    // The filter is taken by value, so adding the kind does not touch the caller's object.
    const auto list = [&](json filter) {
        filter["kind"] = "invoice";
        return ok("list_documents", {{"business_id", business_}, {"filter", filter}});
    };
    // Cuts off the "N-" in front and keeps the reply's order.
    const auto numbers = [](const json& reply) {
        std::vector<std::int64_t> out;
        for (const json& row : reply["rows"])
            out.push_back(std::stoll(row["number"].get<std::string>().substr(2)));
        return out;
    };
    struct Case {
        const char* status;
        json limit;
        std::size_t rows;
        bool truncated;
    };
    // A null limit means 5000. Were the limit applied before the status, the newest 5000 invoices
    // would hold 4000 paid ones and just 667 overdue. The limits of 5334 and 5333 sit on the
    // border: a list that fits exactly is not reported as cut, one row fewer is. A limit of 0 is
    // also a cut, since rows exist.
    const Case cases[] = {
        {"overdue", nullptr, 5000, true},
        {"unpaid", nullptr, 5000, true},
        {"overdue", 6000, overdue.size(), false},
        {"overdue", static_cast<std::int64_t>(overdue.size()), overdue.size(), false},
        {"overdue", static_cast<std::int64_t>(overdue.size()) - 1, overdue.size() - 1, true},
        {"overdue", -1, overdue.size(), false},
        {"overdue", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + " " + c.limit.dump());
        const json reply = list({{"status", c.status}, {"limit", c.limit}});
        EXPECT_EQ(numbers(reply),
                  std::vector<std::int64_t>(overdue.begin(), overdue.begin() + c.rows));
        EXPECT_EQ(reply["truncated"], c.truncated);
    }
    const json paid = list({{"status", "paid"}, {"limit", 4000}});
    // The newest 4000 invoices, 12000 down to 8001, are all paid and fill the limit. Another 2666
    // older ones are paid too, so the list is cut.
    EXPECT_EQ(numbers(paid).back(), 8001);
    EXPECT_EQ(paid["truncated"], true);
    EXPECT_EQ(list({{"status", "draft"}}), json::parse(R"({"rows":[],"truncated":false})"));
}

TEST_F(DocumentReads, OneDocumentIsReadOnlyInItsBusiness) {
    const std::int64_t id = save(document());
    const json doc = get(id);
    EXPECT_EQ(doc["customer"]["name"], "Ann");
    // Tax ids are sent as text, although the fixture holds them as numbers.
    EXPECT_EQ(doc["lines"][0]["tax_ids"], json::array({std::to_string(vat_)}));
    // A document without such links lacks these members altogether; they are not sent as null.
    EXPECT_FALSE(doc.contains("converted_from"));
    EXPECT_FALSE(doc.contains("credit_for"));
    EXPECT_EQ(doc["activity"][0]["action"], "created");

    const std::int64_t other = add_business();
    // The id exists, yet the answer is the same as for an id that does not, so the other business
    // learns nothing about it.
    EXPECT_EQ(refused("get_document", {{"business_id", other}, {"id", id}}), "not found");
}

TEST_F(DocumentReads, DefaultsOfANewDocument) {
    // Without a customer the business's values apply. A quote gets a valid-until date thirty days
    // on instead of a due date.
    const json quote = ok("document_defaults", {{"business_id", business_}, {"kind", "quote"}});
    EXPECT_EQ(quote["issue_date"], "2025-03-10");
    EXPECT_EQ(quote["due_date"], nullptr);
    EXPECT_EQ(quote["valid_until"], "2025-04-09");
    EXPECT_EQ(quote["language"], "en");
    EXPECT_EQ(quote["tax_exempt"], false);
    EXPECT_EQ(quote["currency"], "EUR");
    EXPECT_EQ(quote["number"], "QUO-0001");

    // Both values differ from the business's, so the invoice shows which of the two was used: 14
    // days from 2025-03-10 is 2025-03-24, and GBP replaces EUR.
    exec("UPDATE customers SET payment_terms_days=14, currency='GBP' WHERE id=?1", {customer_});
    const json invoice =
        ok("document_defaults",
           {{"business_id", business_}, {"kind", "invoice"}, {"customer_id", customer_}});
    EXPECT_EQ(invoice["due_date"], "2025-03-24");
    EXPECT_EQ(invoice["currency"], "GBP");
    // Nothing is reserved: the preview stays until a document takes it.
    EXPECT_EQ(invoice["number"], "INV-0001");
    EXPECT_EQ(ok("document_defaults", {{"business_id", business_}, {"kind", "invoice"}})["number"],
              "INV-0001");

    EXPECT_EQ(refused("document_defaults", {{"business_id", 999}, {"kind", "invoice"}}),
              "not found");
}

}  // namespace
}  // namespace docs_test
