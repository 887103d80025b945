/*
 * Checks the values a new document starts with, and the copies made from a stored one. The first
 * tests run defaults for a business, a kind and an optional customer, and read the JSON it
 * returns. The later ones store a document with save_ok, turn it into a new one through to_input
 * or duplicate, and read the stored rows back. Many tests first bend the fixture's rows with plain
 * SQL. The expected dates are counted from the fixed day, so 30 days of payment terms give
 * 2024-04-09.
 */
#include <gtest/gtest.h>

#include "documents_fixture.hpp"
#include "tv_db/document_defaults.hpp"
#include "tv_db/document_reads.hpp"

namespace tv_db::documents {
namespace {

using nlohmann::json;
using testing::DocumentsTest;
using testing::expect_ok;

// Today is 2024-03-10.
using DefaultsTest = DocumentsTest;

TEST_F(DefaultsTest, NewInvoiceWithoutACustomer) {
    sql("UPDATE businesses SET default_notes = 'Thank you', default_terms = NULL, "
        "default_footer = 'Bank 123' WHERE id = 1");
    // The whole object is compared, so a field added to or dropped from the defaults fails here.
    // Unset terms come back as null, and so does valid_until, which an invoice does not use.
    EXPECT_EQ(expect_ok(db.run(defaults, 1, "invoice", std::nullopt)), json::parse(R"({
        "currency":"EUR","default_tax_ids":["1"],"due_date":"2024-04-09","footer":"Bank 123",
        "issue_date":"2024-03-10","language":"en","notes":"Thank you","number":"INV-0001",
        "price_mode":"exclusive","tax_exempt":false,"tax_rounding":"per_line","terms":null,
        "valid_until":null})"));
}

TEST_F(DefaultsTest, CustomerGivesCurrencyLanguageTermsAndExemption) {
    // Zero days is a real term, not an absent one: the invoice falls due on its issue date instead
    // of taking the 30 days of the business.
    sql("UPDATE customers SET currency = 'CHF', payment_terms_days = 0 WHERE id = 10");
    const json ann = expect_ok(db.run(defaults, 1, "invoice", 10));
    EXPECT_EQ(ann["currency"], "CHF");
    EXPECT_EQ(ann["language"], "de");
    EXPECT_EQ(ann["due_date"], "2024-03-10");
    EXPECT_EQ(ann["tax_exempt"], false);

    // Customer 11 has terms of 7 days, which win over the 30 of the business: 10 March becomes 17
    // March.
    const json bob = expect_ok(db.run(defaults, 1, "invoice", 11));
    EXPECT_EQ(bob["due_date"], "2024-03-17");
    EXPECT_EQ(bob["tax_exempt"], true);

    // Another business's customer would lend its terms and currency.
    for (std::int64_t customer : {20, 404}) {
        // The customer of another business and the id 404 get the same message, so the reply does
        // not tell the two cases apart.
        auto refused = db.run(defaults, 1, "invoice", customer);
        ASSERT_FALSE(refused.has_value()) << customer;
        EXPECT_EQ(refused.error().text(), "Choose a customer");
    }
}

TEST_F(DefaultsTest, KindDecidesDatesNumberAndNotes) {
    // Settings hold JSON text. The quote's note is a JSON string and replaces the business's
    // default; the credit note's is the number 42, which cannot serve as a note, so 'General'
    // stays.
    sql("UPDATE businesses SET default_notes = 'General' WHERE id = 1;"
        "INSERT INTO settings VALUES (1, 'defaults.quote.notes', '\"Valid for 15 days\"'),"
        " (1, 'defaults.credit_note.notes', '42');");
    const json quote = expect_ok(db.run(defaults, 1, "quote", 11));
    EXPECT_TRUE(quote["due_date"].is_null());
    // A quote gets a validity of 15 days in place of a due date, even though customer 11 has
    // payment terms.
    EXPECT_EQ(quote["valid_until"], "2024-03-25");
    EXPECT_EQ(quote["number"], "QUO-0001");
    EXPECT_EQ(quote["notes"], "Valid for 15 days");

    const json note = expect_ok(db.run(defaults, 1, "credit_note", std::nullopt));
    EXPECT_TRUE(note["due_date"].is_null());
    EXPECT_TRUE(note["valid_until"].is_null());
    EXPECT_EQ(note["number"], "CN-0001");
    EXPECT_EQ(note["notes"], "General");

    EXPECT_EQ(expect_ok(db.run(defaults, 1, "invoice", std::nullopt))["notes"], "General");
    // Kinds are matched with their case. "Invoice" is not refused, but it gets no due date.
    EXPECT_EQ(expect_ok(db.run(defaults, 1, "Invoice", std::nullopt))["due_date"], nullptr);
}

TEST_F(DefaultsTest, NumberPreviewReservesNothing) {
    // The saved invoice takes INV-0001. Asking twice must then show INV-0002 both times and leave
    // the counter at 2; a preview that moved the counter would leave gaps in the numbering.
    save_ok(input());
    EXPECT_EQ(expect_ok(db.run(defaults, 1, "invoice", std::nullopt))["number"], "INV-0002");
    EXPECT_EQ(expect_ok(db.run(defaults, 1, "invoice", std::nullopt))["number"], "INV-0002");
    EXPECT_EQ(next_value(), 2);
}

TEST_F(DefaultsTest, DefaultRateMustBeActive) {
    // Archiving rate 1 leaves the business pointing at a rate no longer in use. The answer is then
    // an empty array, not null and not an error.
    sql("UPDATE tax_rates SET archived_at = datetime('now') WHERE id = 1");
    EXPECT_EQ(expect_ok(db.run(defaults, 1, "invoice", std::nullopt))["default_tax_ids"],
              json::array());
}

TEST_F(DefaultsTest, FarDatesFallBackToToday) {
    // A term this long leads past the dates that can be represented. The due date becomes the
    // issue date and the call still succeeds.
    sql("UPDATE businesses SET payment_terms_days = 9000000000000 WHERE id = 1");
    EXPECT_EQ(expect_ok(db.run(defaults, 1, "invoice", std::nullopt))["due_date"], "2024-03-10");
}

TEST_F(DefaultsTest, UnknownBusinessIsNotFound) {
    auto missing = db.run(defaults, 7, "invoice", std::nullopt);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().text(), "not found");
}

// Adds the two steps the copy tests share: derive writes a copy and returns its id, and lines
// reads a document's lines in a form that can be compared between documents.
class DerivedTest : public DocumentsTest {
  protected:
    // Copies the stored document as `kind` in a transaction of its own.
    std::expected<std::int64_t, DbError> derive(std::int64_t id, const char* kind) {
        // conn is declared before tx, so tx is destroyed first, while the connection is still
        // held.
        auto conn = db.lock();
        auto tx = expect_ok(Transaction::begin(*conn));
        const json doc = expect_ok(load(*conn, 1, id));
        auto derived = to_input(tx, 1, doc, kind);
        // A refused copy is returned without a commit, and the tests of refusals then count the
        // documents to see that nothing was stored.
        if (derived) {
            EXPECT_TRUE(tx.commit().has_value());
        }
        return derived;
    }
    // Ids and the owning document are left out of the columns, so the lines of a copy equal those
    // of its source when the content was carried over. The order by position makes the comparison
    // cover the order too.
    json lines(std::int64_t id) {
        auto conn = db.lock();
        return expect_ok(query_json_by_id(
            *conn,
            "SELECT name, description, quantity, unit, unit_price, discount_kind, discount_value, "
            "tax_ids, item_id FROM document_lines WHERE document_id=?1 ORDER BY position",
            id));
    }
};

TEST_F(DerivedTest, QuoteBecomesAnInvoiceDraftDatedToday) {
    // Fields are set to distinctive values, so that one lost on the way shows up in the copy
    // instead of passing as a default.
    auto in = input("quote");
    in.status = "sent";
    in.reference = "PO-1";
    in.price_mode = tv_core::PriceMode::inclusive;
    in.tax_rounding = tv_core::TaxRounding::per_document;
    in.reverse_charge = true;
    in.notes = "N";
    in.theme = "bold";
    in.language = "fr";
    // from_parts takes the digits and the number of decimals: 250 with 2 is 2.50, and the 5 with 0
    // used for the line is 5 percent.
    in.discount = tv_core::Discount{tv_core::DiscountKind::amount,
                                    *tv_core::Decimal::from_parts(250, 2, false)};
    sql("INSERT INTO items (id, business_id, name, unit_price) VALUES (5, 1, 'Work', '10')");
    tv_core::LineDoc l = line("2.50", "10.00", {"2", "1"});
    l.item_id = 5;
    l.unit = "h";
    l.description = "desc";
    l.discount = tv_core::Discount{tv_core::DiscountKind::percent,
                                   *tv_core::Decimal::from_parts(5, 0, false)};
    in.lines = {l};
    const auto quote = save_ok(in);
    const auto invoice = expect_ok(derive(quote, "invoice"));

    const json r = row(invoice);
    EXPECT_EQ(r["kind"], "invoice");
    EXPECT_EQ(r["number"], "INV-0001");
    EXPECT_EQ(r["status"], "draft");
    EXPECT_EQ(r["issue_date"], "2024-03-10");
    EXPECT_EQ(r["due_date"], "2024-04-09");
    EXPECT_TRUE(r["valid_until"].is_null());
    EXPECT_EQ(r["reference"], "PO-1");
    EXPECT_EQ(r["price_mode"], "inclusive");
    EXPECT_EQ(r["tax_rounding"], "per_document");
    EXPECT_EQ(r["reverse_charge"], 1);
    EXPECT_EQ(r["discount_kind"], "amount");
    EXPECT_EQ(r["discount_value"], "2.50");
    EXPECT_EQ(r["notes"], "N");
    EXPECT_EQ(r["theme"], "bold");
    EXPECT_EQ(r["language"], "fr");
    // Deriving copies the content but links nothing: the invoice does not name the quote, and the
    // quote keeps its status.
    EXPECT_TRUE(r["converted_from_id"].is_null());
    // Equal totals show that lines, discount, price mode and tax rounding were carried over
    // together, since the total depends on them.
    EXPECT_EQ(r["total"], row(quote)["total"]);
    EXPECT_EQ(lines(invoice), lines(quote));
    EXPECT_EQ(row(quote)["status"], "sent");
}

TEST_F(DerivedTest, CustomerTermsWinAndQuotesGetTheBusinessValidity) {
    auto in = input();
    in.customer_id = 11;
    const auto invoice = save_ok(in);
    // The three copies come from the same stored invoice, so the differences in their dates are
    // due to the requested kind.
    EXPECT_EQ(row(expect_ok(derive(invoice, "invoice")))["due_date"], "2024-03-17");
    const json quote = row(expect_ok(derive(invoice, "quote")));
    EXPECT_EQ(quote["valid_until"], "2024-03-25");
    EXPECT_TRUE(quote["due_date"].is_null());
    const json note = row(expect_ok(derive(invoice, "credit_note")));
    EXPECT_TRUE(note["due_date"].is_null());
    EXPECT_TRUE(note["valid_until"].is_null());
    EXPECT_EQ(note["number"], "CN-0001");
}

TEST_F(DerivedTest, InvoiceForACustomerOfAnotherBusinessIsRefused) {
    // Foreign key checks are switched off to store a document of business 1 that names customer
    // 20, who belongs to another business.
    sql("PRAGMA foreign_keys = OFF; INSERT INTO documents (id, business_id, kind, number, "
        "customer_id, issue_date, currency) VALUES (50, 1, 'quote', 'Q', 20, '2024-01-01', "
        "'EUR');");
    for (const char* kind : {"invoice", "quote", "credit_note"}) {
        SCOPED_TRACE(kind);
        auto derived = derive(50, kind);
        ASSERT_FALSE(derived.has_value());
        EXPECT_EQ(derived.error().text(), "Choose a customer");
    }
    EXPECT_EQ(count("SELECT count(*) FROM documents"), 1);
}

TEST_F(DerivedTest, StoredOddValuesFallBack) {
    const auto id = save_ok(input());
    // The tax ids mix strings with the number 2, which the copy drops. The line's discount value
    // has no kind beside it, so the copy has no discount there. The x'..' literals store blobs
    // where text is expected.
    sql("UPDATE documents SET discount_kind = 'fixed', discount_value = '3', currency = 'gbp' "
        "WHERE id = 1;"
        "UPDATE document_lines SET tax_ids = '[\"1\", 2, \"2\"]', discount_kind = NULL, "
        "discount_value = '9', quantity = x'37', unit_price = x'38';");
    const auto copy = expect_ok(derive(id, "invoice"));
    const json r = row(copy);
    EXPECT_EQ(r["discount_kind"], "amount");
    EXPECT_EQ(r["discount_value"], "3");
    EXPECT_EQ(r["currency"], "GBP");
    const json l = lines(copy)[0];
    EXPECT_EQ(l["tax_ids"], json::parse(R"(["1","2"])"));
    EXPECT_TRUE(l["discount_kind"].is_null());
    // Neither column holds a text now: the copy takes 1 and 0.
    EXPECT_EQ(l["quantity"], "1");
    EXPECT_EQ(l["unit_price"], "0");
}

TEST_F(DerivedTest, DuplicateCopiesWithoutLinks) {
    const auto invoice = save_ok(input());
    auto note_in = input("credit_note");
    note_in.credit_for_id = invoice;
    const auto note = save_ok(note_in);
    const auto quote = save_ok(input("quote"));
    // Ids follow the order of saving, so 3 is the quote and 1 the invoice it now claims to have
    // become.
    sql("UPDATE documents SET status = 'converted', converted_to_id = 1 WHERE id = 3");

    const json note_copy = row(expect_ok(db.run(duplicate, 1, note)));
    EXPECT_EQ(note_copy["kind"], "credit_note");
    EXPECT_EQ(note_copy["number"], "CN-0002");
    EXPECT_TRUE(note_copy["credit_for_id"].is_null());

    const json quote_copy = row(expect_ok(db.run(duplicate, 1, quote)));
    // A copy starts over: it is a draft with a new number and a validity counted from today, even
    // when its source was already converted.
    EXPECT_EQ(quote_copy["status"], "draft");
    EXPECT_EQ(quote_copy["number"], "QUO-0002");
    EXPECT_EQ(quote_copy["valid_until"], "2024-03-25");
    EXPECT_TRUE(quote_copy["converted_to_id"].is_null());
    EXPECT_EQ(next_value("quote"), 3);
}

TEST_F(DerivedTest, DuplicateOfAnotherBusinessDocumentIsNotFound) {
    const auto id = save_ok(input());
    auto copy = db.run(duplicate, 2, id);
    ASSERT_FALSE(copy.has_value());
    EXPECT_EQ(copy.error().text(), "not found");
    // The failed call must leave no transaction open on the connection, or later statements would
    // run inside it.
    EXPECT_FALSE(db.lock()->in_transaction());
    EXPECT_EQ(count("SELECT count(*) FROM documents"), 1);
}

}  // namespace
}  // namespace tv_db::documents
