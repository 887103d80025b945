/*
 * Checks how saving a document numbers it, cleans its texts, works out its totals and refuses bad
 * input, by saving through the fixture and reading the rows back. Most tests pair a returned id or
 * an error text with what the tables hold afterwards, so a refusal that still wrote something
 * would show. Several write rows with plain SQL first to set up a state, such as a sequence near
 * its end or a stale total. Literal ids and numbers such as INV-0001 count on each test starting
 * with no documents. The last test checks the decimal reader by itself.
 */
#include <gtest/gtest.h>

#include <limits>

#include "documents_fixture.hpp"
#include "number_reading_cases.hpp"
#include "tv_core/money.hpp"
#include "tv_db/documents.hpp"

namespace tv_db::documents {
namespace {

using nlohmann::json;
using testing::DocumentsTest;
using testing::expect_ok;

using SaveTest = DocumentsTest;

// Each kind counts by itself: after one invoice, one quote and one credit note, the next invoice
// is INV-0002, not INV-0004.
TEST_F(SaveTest, FirstNumberOfEachKindStartsTheSequence) {
    const std::pair<const char*, const char*> cases[] = {
        {"invoice", "INV-0001"}, {"quote", "QUO-0001"}, {"credit_note", "CN-0001"}};
    for (const auto& [kind, number] : cases) {
        const auto id = save_ok(input(kind));
        EXPECT_EQ(row(id)["number"], number);
        EXPECT_EQ(next_value(kind), 2) << kind;
    }
    EXPECT_EQ(row(save_ok(input()))["number"], "INV-0002");
}

// The counter is a starting point, not a promise. With 5 stored, the first save takes 0005 and
// leaves 6; the second finds 0006 taken, goes on to 0007 and leaves 8.
TEST_F(SaveTest, AutomaticNumbersSkipNumbersInUse) {
    sql("INSERT INTO number_sequences VALUES (1, 'invoice', 5)");
    auto typed = input();
    typed.number = "INV-0006";
    save_ok(typed);  // not the number the sequence gives: it stays at 5
    EXPECT_EQ(next_value(), 5);

    EXPECT_EQ(row(save_ok(input()))["number"], "INV-0005");
    EXPECT_EQ(next_value(), 6);
    EXPECT_EQ(row(save_ok(input()))["number"], "INV-0007");
    EXPECT_EQ(next_value(), 8);
}

// Only a typed number equal to the one due next moves the counter. INV-0005 at counter 5 raises it
// to 6, and the blanks around it don't matter; INV-0100 at counter 6 changes nothing.
TEST_F(SaveTest, TypedNumberThatTheSequenceWouldGiveRaisesIt) {
    sql("INSERT INTO number_sequences VALUES (1, 'invoice', 5)");
    auto typed = input();
    typed.number = "  INV-0005 ";
    EXPECT_EQ(row(save_ok(typed))["number"], "INV-0005");
    EXPECT_EQ(next_value(), 6);

    typed.number = "INV-0100";
    save_ok(typed);
    EXPECT_EQ(next_value(), 6);
}

TEST_F(SaveTest, TypedNumberMustBeFreeWithinItsKind) {
    auto typed = input();
    typed.number = "INV-0007";
    const auto first = save_ok(typed);
    // The blanks are trimmed before the clash check; otherwise this would pass as a different
    // number.
    typed.number = " INV-0007 ";
    expect_refused(typed, std::nullopt, "Number INV-0007 is already used");

    // A quote may carry the same number as an invoice, since uniqueness is per kind.
    auto quote = input("quote");
    quote.number = "INV-0007";
    EXPECT_EQ(row(save_ok(quote))["number"], "INV-0007");

    // On update the document's own number is no clash; another's is.
    EXPECT_EQ(save_ok(typed, first), first);
    // The typed INV-0007 never moved the counter, so this one gets INV-0001, and keeps it after
    // the refused update below.
    const auto second = save_ok(input());
    expect_refused(typed, second, "Number INV-0007 is already used");
    EXPECT_EQ(row(second)["number"], "INV-0001");
}

TEST_F(SaveTest, TypedNumberForAnotherDateLeavesTheSequence) {
    sql("INSERT INTO settings VALUES (1, 'numbering.invoice', '\"INV-{YYYY}-{###}\"');"
        "INSERT INTO number_sequences VALUES (1, 'invoice', 5);");
    // The pattern is filled in from the document's issue date. For 2025 the counter 5 would give
    // INV-2025-005, so the typed INV-2024-005 is no match and the counter stays. The next
    // automatic number for 2024 then finds 005 taken and uses 006.
    auto typed = input();
    typed.number = "INV-2024-005";
    typed.issue_date = "2025-01-02";
    EXPECT_EQ(row(save_ok(typed))["number"], "INV-2024-005");
    EXPECT_EQ(next_value(), 5);
    EXPECT_EQ(row(save_ok(input()))["number"], "INV-2024-006");
}

TEST_F(SaveTest, PatternSettingMustBeAJsonString) {
    // The first value is bare text rather than quoted JSON, so it is passed over and the default
    // pattern gives INV-0001. The second is a JSON string and is used: counter 1 and year 2024
    // give Q1/24.
    sql("INSERT INTO settings VALUES (1, 'numbering.invoice', 'INV-{N}');"
        "INSERT INTO settings VALUES (1, 'numbering.quote', '\"Q{N}/{YY}\"');");
    EXPECT_EQ(row(save_ok(input()))["number"], "INV-0001");
    EXPECT_EQ(row(save_ok(input("quote")))["number"], "Q1/24");
}

TEST_F(SaveTest, PatternWithoutARealCounterRunsOutOfNumbers) {
    // {#x} is no placeholder and stays as it is, so every counter value gives the same number. The
    // first save can use it; the second must end with an error instead of searching for ever. A
    // typed number still gets through.
    sql("INSERT INTO settings VALUES (1, 'numbering.invoice', '\"X-{#x}\"')");
    EXPECT_EQ(row(save_ok(input()))["number"], "X-{#x}");
    expect_refused(input(), std::nullopt, "No free number is left for the pattern X-{#x}");
    EXPECT_EQ(count("SELECT count(*) FROM documents"), 1);
    auto typed = input();
    typed.number = "X-2";
    EXPECT_EQ(row(save_ok(typed))["number"], "X-2");
}

TEST_F(SaveTest, SequenceAtTheLastCounterEndsWithoutWrapping) {
    // This is the largest signed 64-bit value. It can be given out once, but adding one would
    // overflow, so the counter stays where it is and the next save finds that number taken.
    sql("INSERT INTO number_sequences VALUES (1, 'invoice', 9223372036854775807)");
    EXPECT_EQ(row(save_ok(input()))["number"], "INV-9223372036854775807");
    EXPECT_EQ(next_value(), std::numeric_limits<std::int64_t>::max());
    expect_refused(input(), std::nullopt, "No free number is left for the pattern INV-{####}");
}

TEST_F(SaveTest, UpdateKeepsKindNumberAndSequence) {
    const auto id = save_ok(input());
    // On update the kind in the input is ignored and a blank number means keep the present one. No
    // number is drawn, so the counter stays at 2, and the log entry for an update has an empty
    // detail.
    auto changed = input("quote");
    changed.number = "   ";
    changed.reference = " PO-9 ";
    EXPECT_EQ(save_ok(changed, id), id);
    const json r = row(id);
    EXPECT_EQ(r["kind"], "invoice");
    EXPECT_EQ(r["number"], "INV-0001");
    EXPECT_EQ(r["reference"], "PO-9");
    EXPECT_EQ(next_value(), 2);
    EXPECT_EQ(text("SELECT group_concat(entity || ':' || action || ':' || detail, ',') FROM "
                   "(SELECT * FROM activity_log ORDER BY id)"),
              "invoice:created:INV-0001,invoice:updated:");
}

TEST_F(SaveTest, UpdateOfAMissingOrVoidDocumentIsRefused) {
    const auto id = save_ok(input());
    expect_refused(input(), 999, "not found");
    {
        // Customer 20 belongs to business 2 and the line has no taxes, so the input itself is
        // valid there. What is refused is the id, which belongs to business 1. The block ends
        // before sql() needs the connection again.
        auto conn = db.lock();
        auto tx = expect_ok(Transaction::begin(*conn));
        auto theirs = input();
        theirs.customer_id = 20;
        theirs.lines = {line("1", "100.00", {})};
        auto other = documents::save(tx, 2, id, theirs);
        ASSERT_FALSE(other.has_value());
        EXPECT_EQ(other.error().text(), "not found");
    }
    sql("UPDATE documents SET status = 'void'");
    expect_refused(input(), id, "A void document cannot be edited");
}

TEST_F(SaveTest, VoidAndConvertedComeOnlyFromTheStatusActions) {
    // " void " shows that the status is trimmed before it is checked, so blanks can't slip past
    // the rule.
    for (const char* status : {"void", "converted", " void "}) {
        auto in = input("quote");
        in.status = status;
        expect_refused(in, std::nullopt, "Use the document's status actions to void or convert it");
    }
    const auto quote = save_ok(input("quote"));
    auto in = input("quote");
    in.status = "void";
    expect_refused(in, quote, "Use the document's status actions to void or convert it");

    // Set by SQL because save() won't make this change. A converted document can still be saved
    // with no status or with the one it already has, and can be moved to another such as accepted;
    // only entering the state is barred.
    sql("UPDATE documents SET status = 'converted'");
    in.status = std::nullopt;
    save_ok(in, quote);
    in.status = "converted";
    save_ok(in, quote);
    EXPECT_EQ(row(quote)["status"], "converted");
    in.status = "accepted";
    save_ok(in, quote);
    EXPECT_EQ(row(quote)["status"], "accepted");
}

TEST_F(SaveTest, StoresTheWorkedTotalsWithTheirBreakdown) {
    // In cents: 3 x 19.99 is 5997 and 50.00 less 10 % is 4500, together 10497. The document
    // discount of 1049.7 rounds to 1050, leaving 9447, and VAT on that is 1889. The levy is
    // compound: its base is 4050 plus 810 VAT, so 4860, and 5 % gives 243. Tax is 2132 and the
    // total 11579.
    auto in = input();
    tv_core::LineDoc second = line("1", "50.00", {"1", "2"});
    second.discount = tv_core::Discount{tv_core::DiscountKind::percent,
                                        *tv_core::Decimal::from_parts(10, 0, false)};
    in.lines = {line("3", "19.99"), second};
    in.discount = tv_core::Discount{tv_core::DiscountKind::percent,
                                    *tv_core::Decimal::from_parts(10, 0, false)};
    const json r = row(save_ok(in));
    EXPECT_EQ(r["subtotal"], 10497);
    EXPECT_EQ(r["discount_total"], 1050);
    EXPECT_EQ(r["tax_total"], 2132);
    EXPECT_EQ(r["total"], 11579);
    EXPECT_EQ(r["discount_kind"], "percent");
    EXPECT_EQ(r["discount_value"], "10");
    // Compared as text, so the key order and the string form of ids and rates are fixed as well as
    // the values.
    EXPECT_EQ(
        text("SELECT breakdown_json FROM documents"),
        R"([{"tax_id":"1","name":"VAT","rate":"20","compound":false,"base":9447,"amount":1889},)"
        R"({"tax_id":"2","name":"Levy","rate":"5","compound":true,"base":4860,"amount":243}])");
    EXPECT_EQ(text("SELECT taxes_json FROM documents"),
              R"([{"id":"1","name":"VAT","rate":"20","compound":false},)"
              R"({"id":"2","name":"Levy","rate":"5","compound":true}])");
    // A line's amount is after its own discount but before its share of the document's; its tax
    // and total are after both. The line totals 6476 and 5103 add up to the document's 11579.
    EXPECT_EQ(text("SELECT group_concat(position || ':' || amount || ':' || tax_total || ':' || "
                   "total || ':' || IFNULL(discount_value, '-'), ',') FROM (SELECT * FROM "
                   "document_lines ORDER BY position)"),
              "0:5997:1079:6476:-,1:4500:1053:5103:10");
}

TEST_F(SaveTest, RoundingPerLineOrPerDocumentIsStoredWithItsFigures) {
    sql("INSERT INTO tax_rates (id, business_id, name, rate) VALUES (3, 1, 'Low', '5')");
    struct Case {
        std::optional<tv_core::TaxRounding> input;
        const char* business;
        const char* stored;
        std::int64_t tax_total;
        std::int64_t total;
    };
    // Three lines of 10 cents at 5 % each owe half a cent. Per line, each rounds up to 1, giving
    // 3; per document, 1.5 rounds to 2. The input's choice wins over the business's, which counts
    // only when the input has none.
    const Case cases[] = {
        {std::nullopt, "per_line", "per_line", 3, 33},
        {std::nullopt, "per_document", "per_document", 2, 32},
        {tv_core::TaxRounding::per_line, "per_document", "per_line", 3, 33},
        {tv_core::TaxRounding::per_document, "per_line", "per_document", 2, 32},
    };
    for (const Case& c : cases) {
        sql(std::string("UPDATE businesses SET tax_rounding = '") + c.business + "'");
        auto in = input();
        in.tax_rounding = c.input;
        in.lines = {line("1", "0.10", {"3"}), line("1", "0.10", {"3"}), line("1", "0.10", {"3"})};
        const json r = row(save_ok(in));
        EXPECT_EQ(r["tax_rounding"], c.stored);
        EXPECT_EQ(r["tax_total"], c.tax_total);
        EXPECT_EQ(r["total"], c.total);
        EXPECT_EQ(r["breakdown_json"][0]["amount"], c.tax_total);
        EXPECT_EQ(r["price_mode"], "exclusive");
    }
}

TEST_F(SaveTest, BusinessPriceModeFillsInAMissingOne) {
    // The price of 100.00 now contains the 20 % VAT: 10000 x 20 / 120 is 1666.67, rounded to 1667,
    // and the total stays 10000.
    sql("UPDATE businesses SET price_mode = 'inclusive'");
    const json r = row(save_ok(input()));
    EXPECT_EQ(r["price_mode"], "inclusive");
    EXPECT_EQ(r["total"], 10000);
    EXPECT_EQ(r["tax_total"], 1667);
}

TEST_F(SaveTest, LineTextsAndDecimalsAreStoredCleaned) {
    sql("INSERT INTO items (id, business_id, name, unit_price) VALUES (77, 1, 'Design', '1')");
    auto in = input();
    tv_core::LineDoc a = line(" 2 ", "$1,234.50");
    a.name = "  Design ";
    a.description = "   ";
    a.unit = " h ";
    a.item_id = 77;
    // A discount of zero counts as no discount and is stored as NULL.
    a.discount = tv_core::Discount{tv_core::DiscountKind::amount, tv_core::Decimal()};
    // A comma is read as a decimal sign in "1,5" but as a thousands mark in "$1,234.50". Trailing
    // zeros are kept, so 2.50 stays 2.50. The repeated tax id stays on the line, while the
    // document's tax list names the rate once.
    in.lines = {a, line("2.50", "€ 12.50", {"1", "1"}), line("1,5", "12,50 €", {})};
    const auto id = save_ok(in);
    EXPECT_EQ(text("SELECT group_concat(name || '|' || IFNULL(description, 'NULL') || '|' || "
                   "quantity || '|' || IFNULL(unit, 'NULL') || '|' || unit_price || '|' || "
                   "IFNULL(discount_kind, 'NULL') || '|' || tax_ids || '|' || IFNULL(item_id, "
                   "'NULL'), ';') "
                   "FROM (SELECT * FROM document_lines WHERE document_id=?1 ORDER BY position)",
                   {id}),
              R"(Design|NULL|2|h|1234.50|NULL|["1"]|77;)"
              R"(Work|NULL|2.50|NULL|12.50|NULL|["1","1"]|NULL;)"
              R"(Work|NULL|1.5|NULL|12.50|NULL|[]|NULL)");
    EXPECT_EQ(text("SELECT taxes_json FROM documents"),
              R"([{"id":"1","name":"VAT","rate":"20","compound":false}])");
}

TEST_F(SaveTest, ANegativeDiscountIsRefusedNotStored) {
    const auto minus_five =
        tv_core::Discount{tv_core::DiscountKind::amount, *tv_core::money::parse_decimal("-5")};
    auto on_line = input();
    on_line.lines[0].discount = minus_five;
    auto on_document = input();
    on_document.discount = minus_five;
    // Makes the document's discount a percentage, so the two inputs cover both kinds as well as
    // both places.
    on_document.discount->kind = tv_core::DiscountKind::percent;
    for (const auto& in : {on_line, on_document}) {
        expect_refused(in, std::nullopt, "Discount cannot be negative");
        EXPECT_EQ(count("SELECT count(*) FROM documents"), 0);
    }
    auto zero = input();
    // Zero is the boundary and must still be accepted.
    zero.discount = tv_core::Discount{tv_core::DiscountKind::amount, tv_core::Decimal()};
    save_ok(zero);
}

TEST_F(SaveTest, ALineWhoseQuantityOrPriceIsNoNumberIsRefusedNotSavedAsZero) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"abc", "10", "Quantity must be a number"},
        {"1e2", "10", "Quantity must be a number"},
        {"1", "abc", "Price must be a number"},
        {"1", "1/2", "Price must be a number"},
    };
    for (const auto& [quantity, price, error] : cases) {
        auto in = input();
        // No taxes, so the number is the one thing wrong with the line. Exponents and fractions
        // are refused along with plain words.
        in.lines = {line(quantity, price, {})};
        auto saved = save(in);
        ASSERT_FALSE(saved.has_value()) << quantity << " " << price;
        EXPECT_EQ(saved.error().text(), error);
        EXPECT_EQ(count("SELECT count(*) FROM documents"), 0);
        EXPECT_EQ(count("SELECT count(*) FROM document_lines"), 0);
    }
}

TEST_F(SaveTest, DocumentTextsAndDiscountAreStoredCleaned) {
    const std::int64_t credited = save_ok(input());
    auto in = input();
    in.issue_date = "  2024-02-01 ";
    in.currency = "eur";
    in.notes = "  Thanks ";
    in.terms = "";
    in.footer = " ";
    in.theme = " modern ";
    in.due_date = " 2024-03-01 ";
    in.credit_for_id = credited;
    sql("INSERT INTO recurring_profiles (id, business_id, customer_id, name, frequency, "
        "start_date, template) VALUES (8, 1, 10, 'Monthly', 'monthly', '2024-01-01', '{}')");
    in.recurring_profile_id = 8;
    // 0.00 per cent: the scale of 2 doesn't make it a discount, so kind and value are both stored
    // as NULL.
    in.discount = tv_core::Discount{tv_core::DiscountKind::percent,
                                    *tv_core::Decimal::from_parts(0, 2, false)};
    const json r = row(save_ok(in));
    EXPECT_EQ(r["issue_date"], "2024-02-01");
    EXPECT_EQ(r["currency"], "EUR");
    EXPECT_EQ(r["notes"], "Thanks");
    EXPECT_TRUE(r["terms"].is_null());
    EXPECT_TRUE(r["footer"].is_null());
    EXPECT_EQ(r["theme"], "modern");
    EXPECT_EQ(r["due_date"], "2024-03-01");
    EXPECT_TRUE(r["discount_kind"].is_null());
    EXPECT_TRUE(r["discount_value"].is_null());
    EXPECT_EQ(r["credit_for_id"], credited);
    EXPECT_EQ(r["recurring_profile_id"], 8);
    EXPECT_EQ(r["status"], "draft");
}

TEST_F(SaveTest, EmptyDocumentHasNoTaxesWhateverItsDiscount) {
    auto in = input();
    in.lines.clear();
    // A discount of 5.00 on nothing takes off nothing, so the total is 0 and not -500. The value
    // itself is still stored for when lines are added.
    in.discount = tv_core::Discount{tv_core::DiscountKind::amount,
                                    *tv_core::Decimal::from_parts(500, 2, false)};
    const json r = row(save_ok(in));
    EXPECT_EQ(r["taxes_json"], json::array());
    EXPECT_EQ(r["breakdown_json"], json::array());
    for (const char* key : {"subtotal", "discount_total", "tax_total", "total"})
        EXPECT_EQ(r[key], 0) << key;
    EXPECT_EQ(r["discount_value"], "5.00");
}

TEST_F(SaveTest, ReverseChargeDropsTheTaxesButListsThem) {
    auto in = input();
    // The rate stays in taxes_json although no tax is charged and the breakdown is empty. Reverse
    // charge and tax exemption are separate flags; this sets only the first.
    in.reverse_charge = true;
    const json r = row(save_ok(in));
    EXPECT_EQ(r["tax_total"], 0);
    EXPECT_EQ(r["total"], 10000);
    EXPECT_EQ(r["breakdown_json"], json::array());
    EXPECT_EQ(r["taxes_json"].size(), 1U);
    EXPECT_EQ(r["reverse_charge"], 1);
    EXPECT_EQ(r["tax_exempt"], 0);
}

TEST_F(SaveTest, SentAtRecordsTheFirstSending) {
    auto in = input();
    const auto id = save_ok(in);
    EXPECT_TRUE(row(id)["sent_at"].is_null());
    in.status = "sent";
    save_ok(in, id);
    // Replaces the stamp with a known old time, so that a second stamping would show. Going back
    // to draft and then to sent again must keep it.
    sql("UPDATE documents SET sent_at = '2024-01-01 09:00:00'");
    in.status = "draft";
    save_ok(in, id);
    in.status = "sent";
    save_ok(in, id);
    EXPECT_EQ(row(id)["sent_at"], "2024-01-01 09:00:00");
    // A document created as sent is stamped at once, with no draft before it.
    EXPECT_TRUE(row(save_ok(in))["sent_at"].is_string());
}

TEST_F(SaveTest, IssueDateMustBeARealDate) {
    // A day that doesn't exist, no date, the wrong order, and a month and day without leading
    // zeros. The empty one has its own message.
    for (const char* date : {"2024-02-30", "", "01/02/2024", "2024-2-1"}) {
        auto in = input();
        in.issue_date = date;
        expect_refused(in, std::nullopt,
                       *date ? std::string("Invalid date: ") + date : "Enter the issue date");
    }
    EXPECT_EQ(count("SELECT count(*) FROM documents"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM number_sequences"), 0);
}

TEST_F(SaveTest, LanguageComesFromTheInputThenTheCustomer) {
    struct Case {
        std::optional<std::string> language;
        std::int64_t customer;
        const char* stored;
    };
    // A blank language counts as none. Bob has none either, so his documents fall back to "en"; "
    // fr " is trimmed and wins over Ann's German.
    const Case cases[] = {
        {std::nullopt, 10, "de"}, {" fr ", 10, "fr"}, {"  ", 11, "en"}, {std::nullopt, 11, "en"}};
    for (const Case& c : cases) {
        auto in = input();
        in.language = c.language;
        in.customer_id = c.customer;
        EXPECT_EQ(row(save_ok(in))["language"], c.stored);
    }
}

TEST_F(SaveTest, RefusalsLeaveNothingBehind) {
    auto in = input();
    in.customer_id = 999;
    expect_refused(in, std::nullopt, "Choose a customer");
    in.customer_id = 20;  // of the other business
    expect_refused(in, std::nullopt, "Choose a customer");
    auto foreign_rate = input();
    // Rate 1 is valid and 99 doesn't exist: one bad id among good ones is enough to refuse the
    // save.
    foreign_rate.lines = {line("1", "1.00", {"1", "99"})};
    expect_refused(foreign_rate, std::nullopt, "Choose a tax rate");
    expect_refused(input("receipt"), std::nullopt, "Unknown document type");
    // No sequence row either, so a refused save uses up no number.
    EXPECT_EQ(count("SELECT count(*) FROM documents"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM number_sequences"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM activity_log"), 0);
    auto no_business = save(input(), std::nullopt, 3);
    ASSERT_FALSE(no_business.has_value());
    EXPECT_EQ(no_business.error().text(), "not found");
}

TEST_F(SaveTest, AmountsBeyondSixtyFourBitsAreRefused) {
    auto in = input();
    // Each factor fits in 64 bits, but the product is about 10^22, far above the limit of about
    // 9.2 x 10^18.
    in.lines = {line("99999999999", "99999999999")};
    expect_refused(in, std::nullopt, "Amount is too large");
    EXPECT_EQ(count("SELECT count(*) FROM documents"), 0);
}

TEST_F(SaveTest, PaidAndCreditedTotalsAreRecomputed) {
    const auto invoice = save_ok(input());
    const auto note = save_ok(input("credit_note"));
    // The SQL names the documents by id: 1 is the invoice and 2 the credit note, as they are the
    // first two saved. Both totals are then set to a wrong 1, so only a fresh sum can give the
    // right figures.
    sql("INSERT INTO payments (business_id, document_id, date, amount) VALUES (1, 1, '2024-03-02', "
        "3000), "
        "(1, 1, '2024-03-03', 1000);"
        "INSERT INTO credit_applications (credit_note_id, invoice_id, amount, date) VALUES "
        "(2, 1, 500, '2024-03-04'), (2, 1, 250, '2024-03-05');"
        "UPDATE documents SET paid_total = 1, credited_total = 1;");
    save_ok(input(), invoice);
    save_ok(input("credit_note"), note);
    EXPECT_EQ(row(invoice)["paid_total"], 4000);
    EXPECT_EQ(row(invoice)["credited_total"], 750);
    EXPECT_EQ(row(note)["paid_total"], 0);
    // For a credit note this is the amount applied from it, 500 + 250, the same sum the invoice
    // has received.
    EXPECT_EQ(row(note)["credited_total"], 750);
}

TEST_F(SaveTest, DeletedDocumentIdsAreNeverGivenAgain) {
    save_ok(input());
    const auto newest = save_ok(input("quote"));
    // SQLite may otherwise give a new row the highest id plus one, which after this delete would
    // be the same id again. The activity log keeps the old id, so a new document would inherit the
    // deleted one's history; hence the count of 1 below.
    sql("DELETE FROM documents WHERE id = " + std::to_string(newest));

    const auto next = save_ok(input());
    EXPECT_GT(next, newest);
    EXPECT_EQ(count("SELECT count(*) FROM activity_log WHERE entity_id = ?1", {next}), 1);
}

TEST_F(SaveTest, CurrencyIsStoredAndTotalledWithoutBlanks) {
    auto in = input();
    in.currency = " jpy ";
    // Whole yen: 1000 must be stored as 1000. With two decimals, as for EUR, it would be 100000.
    in.lines = {line("1", "1000", {})};
    const auto id = save_ok(in);
    EXPECT_EQ(row(id)["currency"], "JPY");
    EXPECT_EQ(row(id)["total"], 1000);  // yen have no minor unit
}

TEST(ParseDecimalField, ReadsAsThePageDoes) {
    const std::pair<const char*, const char*> cases[] = {
        {" 2 ", "2"}, {"2.50", "2.50"}, {"1,5", "1.5"}, {"$1,234.50", "1234.50"}, {"", "0"}};
    for (const auto& [in, out] : cases) {
        auto read = parse_decimal_field(in);
        ASSERT_TRUE(read.has_value()) << in;
        EXPECT_EQ(read->to_string(), out) << in;
    }
    // Underscores and exponents the strict reader takes are no number to the page.
    for (const char* in : {"abc", "1e3", "1/2", "1_000", "59_920_21", "1E2"})
        EXPECT_FALSE(parse_decimal_field(in).has_value()) << in;
    // In the table, a case without a reading must be refused, while an empty reading stands for
    // text that counts as zero.
    for (const auto& c : test_support::number_reading_table().cases) {
        const auto read = parse_decimal_field(c.text);
        ASSERT_EQ(read.has_value(), c.reads.has_value()) << c.text;
        if (read) {
            EXPECT_EQ(read->to_string(), c.reads->empty() ? "0" : *c.reads) << c.text;
        }
    }
}

}  // namespace
}  // namespace tv_db::documents
