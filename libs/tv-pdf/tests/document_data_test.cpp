/*
 * Checks how build_document_data turns a document row, a business row and a ThemeConfig into
 * display-ready JSON: translated labels, formatted dates and money, and null for a section that
 * has nothing to show. The tests start from the rows of invoice() and business(), change a few
 * fields, run the result through build() and compare members of the output; the last one passes
 * rows that are not objects. labels_of and value_of read the label/value rows of "meta" and
 * "totals", so the order of rows and their contents can be checked apart. Stored totals are
 * integers in cents (12000 is €120.00), while quantities, unit prices and rates are decimal
 * strings.
 */
#include "tv_pdf/data/document.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tv_pdf::data {
namespace {

using nlohmann::json;

const std::string NBSP = "\u00A0";
// U+2212, the sign expected before a negative sum. An ASCII hyphen looks much the same but would
// not compare equal.
const std::string MINUS = "\u2212";

// The spaces around payment_details show that the text is trimmed. There is no date_format, so
// tests that use this row unchanged see the default form, such as "5 Mar 2024".
json business() {
    return {{"name", "Shop"},
            {"locale", "en-IE"},
            {"country", "IE"},
            {"payment_details", " IBAN IE00 "},
            {"default_footer", "Thanks"}};
}

// One line item of 2 x 10.00, hence the amount 2000 in cents. The description is a single space,
// which has to come out as null.
json line(const char* name, json tax_ids = json::array(), json extra = json::object()) {
    json l = {{"name", name}, {"description", " "}, {"quantity", "2"},   {"unit_price", "10"},
              {"unit", ""},   {"amount", 2000},     {"tax_ids", tax_ids}};
    // update() replaces keys that exist and adds the others, so extra can override the defaults
    // above, as {"unit", " h "} does, or bring in discount fields.
    l.update(extra);
    return l;
}

// An invoice of 100.00 + 20.00 VAT as the document read returns it.
json invoice() {
    // The single line amounts to 2000 while the subtotal says 10000. That does no harm, because
    // the totals expected in the tests come from the stored figures and not from adding up the
    // lines. The tax id "1" in taxes_json is the one the line refers to. There is no "status" key;
    // the totals test adds it.
    return {
        {"kind", "invoice"},
        {"number", " INV-0007 "},
        {"language", "en"},
        {"currency", "EUR"},
        {"issue_date", "2024-03-05"},
        {"due_date", "2024-04-04"},
        {"valid_until", "2024-04-04"},
        {"reference", "PO-1"},
        {"price_mode", "exclusive"},
        {"customer", {{"name", "Ann"}, {"shipping_line1", "Dock 4"}, {"shipping_city", "Cork"}}},
        {"taxes_json", json::array({{{"id", "1"}, {"name", "VAT"}, {"rate", "20.00"}}})},
        {"lines", json::array({line("Work", {"1"})})},
        {"subtotal", 10000},
        {"discount_total", 0},
        {"breakdown_json", json::array({{{"name", "VAT"}, {"rate", "20.00"}, {"amount", 2000}}})},
        {"total", 12000},
        {"paid_total", 0},
        {"credited_total", 0},
        {"display_status", "sent"},
        {"credit_for", nullptr},
        {"reverse_charge", 0},
        {"tax_exempt", 0},
        {"notes", "Hello"},
        {"terms", nullptr},
        {"footer", nullptr}};
}

// The theme comes before the business here, the reverse of build_document_data, so a test can vary
// the theme alone. To change only the business, pass {} for the theme.
json build(const json& doc, const ThemeConfig& theme = {}, const json& biz = business()) {
    return build_document_data(doc, biz, theme);
}

// Keeps the order and any repeated labels, so comparing the result with a vector checks which rows
// exist and where they stand.
std::vector<std::string> labels_of(const json& rows) {
    std::vector<std::string> out;
    for (const json& r : rows)
        out.push_back(r["label"]);
    return out;
}

// Returns the value of the first row with this label. "(no row)" tells a missing row from one
// whose value is empty, and the tables below also use it as an expected value.
std::string value_of(const json& rows, const std::string& label) {
    for (const json& r : rows)
        if (r["label"] == label)
            return r["value"];
    return "(no row)";
}

TEST(DocumentData, HasEveryMemberInItsShape) {
    const json d = build(invoice());
    EXPECT_EQ(d["kind"], "invoice");
    EXPECT_EQ(d["lang"], "en");
    EXPECT_EQ(d["title"], "Invoice");
    EXPECT_EQ(d["number"], "INV-0007");
    EXPECT_TRUE(d["stamp"].is_null());
    EXPECT_EQ(d["business"]["name"], "Shop");
    EXPECT_EQ(d["customer"]["heading"], "Bill To");
    // Only the address parts present in the customer become lines; no blank lines stand in for the
    // others.
    EXPECT_EQ(d["shipping"], json({{"heading", "Ship To"}, {"lines", {"Dock 4", "Cork"}}}));
    EXPECT_EQ(d["columns"], json({{"item", "Description"},
                                  {"qty", "Qty"},
                                  {"unit", "Unit"},
                                  {"unit_price", "Unit Price"},
                                  {"discount", "Discount"},
                                  {"tax", "Tax"},
                                  {"amount", "Amount"}}));
    // The tax text is found by looking up the line's id "1" in taxes_json, and the rate "20.00"
    // loses its trailing zeros. The price comes from the decimal string "10", the amount from 2000
    // cents, yet both are printed alike.
    EXPECT_EQ(d["lines"][0], json({{"name", "Work"},
                                   {"description", nullptr},
                                   {"qty", "2"},
                                   {"unit", ""},
                                   {"price", "€10.00"},
                                   {"discount", ""},
                                   {"tax", "VAT (20%)"},
                                   {"amount", "€20.00"}}));
    EXPECT_EQ(d["notes"], json({{"label", "Notes"}, {"text", "Hello"}}));
    EXPECT_TRUE(d["terms"].is_null());
    EXPECT_EQ(d["payment"], json({{"label", "Payment Details"}, {"text", "IBAN IE00"}}));
    // The invoice's own footer is null, so the default_footer of the business takes its place.
    EXPECT_EQ(d["footer"], "Thanks");
    EXPECT_TRUE(d["tax_note"].is_null());
    EXPECT_EQ(d["labels"], json({{"page", "Page"}, {"of", "of"}, {"from", "From"}}));
    // The order counts as well as the labels. "Amount Due" is here because a default ThemeConfig
    // shows it.
    EXPECT_EQ(labels_of(d["meta"]),
              (std::vector<std::string>{"Invoice No.", "Issue Date", "Due Date", "Reference",
                                        "Amount Due"}));
    EXPECT_EQ(value_of(d["meta"], "Issue Date"), "5 Mar 2024");
    EXPECT_EQ(labels_of(d["totals"]), (std::vector<std::string>{"Subtotal", "VAT (20%)", "Total"}));
    EXPECT_EQ(d["totals"][2], json({{"label", "Total"}, {"value", "€120.00"}, {"strong", true}}));
}

TEST(DocumentData, LanguageFallsBackAndOverridesApply) {
    json doc = invoice();
    doc["language"] = "es";
    ThemeConfig theme;
    // An override made only of spaces counts as none: "notes" keeps its Spanish label while
    // "total" becomes "Importe".
    theme.labels = {{"total", "Importe"}, {"notes", "  "}};
    json d = build(doc, theme);
    EXPECT_EQ(d["lang"], "es");
    EXPECT_EQ(d["title"], "Factura");
    EXPECT_EQ(d["totals"].back()["label"], "Importe");
    EXPECT_EQ(d["notes"]["label"], "Notas");

    struct Case {
        const char* language;
        const char* lang;
        const char* title;
    };
    // A region is dropped ("de-AT" gives "de"), case does not matter ("FR" gives "fr"), and both
    // "it" and an empty language end as "en".
    const Case cases[] = {{"de-AT", "de", "Rechnung"},
                          {"it", "en", "Invoice"},
                          {"FR", "fr", "Facture"},
                          {"", "en", "Invoice"}};
    for (const auto& c : cases) {
        doc["language"] = c.language;
        d = build(doc);
        EXPECT_EQ(d["lang"], c.lang) << c.language;
        EXPECT_EQ(d["title"], c.title) << c.language;
    }
    doc.erase("language");
    EXPECT_EQ(build(doc)["lang"], "en");
}

TEST(DocumentData, DatesFollowTheBusinessFormat) {
    json biz = business();
    biz["date_format"] = "DD.MM.YYYY";
    json doc = invoice();
    EXPECT_EQ(value_of(build(doc, {}, biz)["meta"], "Issue Date"), "05.03.2024");
    // A date that cannot be parsed is shown as it was typed, not dropped or reformatted.
    doc["issue_date"] = "5 March";
    EXPECT_EQ(value_of(build(doc, {}, biz)["meta"], "Issue Date"), "5 March");
    // Without a date the row stays and its value is empty; had the row gone, value_of would return
    // "(no row)".
    doc.erase("issue_date");
    EXPECT_EQ(value_of(build(doc, {}, biz)["meta"], "Issue Date"), "");
}

TEST(DocumentData, TotalsAndAmountDueOfInvoices) {
    struct Case {
        const char* name;
        std::int64_t paid, credited;
        bool amount_due_meta;
        std::vector<std::string> totals;
        bool total_strong;
        std::string balance;  // of the balance row, and of the meta row when shown
        const char* status = "sent";
    };
    // The balance is total less paid less credited: 12000 - 2500 = 9500 gives €95.00, and 12000 -
    // 2500 - 12500 = -3000 gives a negative €30.00. The Total row is strong only while no balance
    // row follows it.
    const Case cases[] = {
        {"nothing paid", 0, 0, true, {"Subtotal", "VAT (20%)", "Total"}, true, "€120.00"},
        {"part paid",
         2500,
         0,
         true,
         {"Subtotal", "VAT (20%)", "Total", "Amount Paid", "Balance Due"},
         false,
         "€95.00"},
        {"paid and credited",
         2500,
         12500,
         false,
         {"Subtotal", "VAT (20%)", "Total", "Amount Paid", "Credited", "Balance Due"},
         false,
         MINUS + "€30.00"},
        // A void invoice owes nothing, paid in part or not.
        {"void", 0, 0, true, {"Subtotal", "VAT (20%)", "Total"}, true, "(no row)", "void"},
        {"void, part paid",
         2500,
         0,
         true,
         {"Subtotal", "VAT (20%)", "Total", "Amount Paid"},
         true,
         "(no row)",
         "void"},
    };
    for (const auto& c : cases) {
        json doc = invoice();
        // "status" decides whether anything is owed; "display_status" stays "sent" here and
        // decides the stamp, which another test covers.
        doc["status"] = c.status;
        doc["paid_total"] = c.paid;
        doc["credited_total"] = c.credited;
        ThemeConfig theme;
        theme.show_amount_due_meta = c.amount_due_meta;
        const json d = build(doc, theme);
        EXPECT_EQ(labels_of(d["totals"]), c.totals) << c.name;
        EXPECT_EQ(value_of(d["totals"], "Total"), "€120.00") << c.name;
        EXPECT_EQ(d["totals"][2]["strong"], c.total_strong) << c.name;
        // With nothing paid or credited there is no balance row, so the expected balance can only
        // be looked up in the meta row below.
        if (c.paid > 0) {
            EXPECT_EQ(value_of(d["totals"], "Amount Paid"), MINUS + "€25.00") << c.name;
            EXPECT_EQ(value_of(d["totals"], "Balance Due"), c.balance) << c.name;
        }
        // A balance row is the strong last one.
        if (value_of(d["totals"], "Balance Due") != "(no row)") {
            EXPECT_EQ(d["totals"].back()["strong"], true) << c.name;
        }
        // The theme switch can hide the meta row but cannot force it: the void cases leave it on
        // and still expect "(no row)".
        EXPECT_EQ(value_of(d["meta"], "Amount Due"), c.amount_due_meta ? c.balance : "(no row)")
            << c.name;
    }
}

TEST(DocumentData, DiscountAndInclusiveTaxRows) {
    json doc = invoice();
    doc["discount_total"] = 1000;
    doc["discount_kind"] = "percent";
    doc["discount_value"] = "10.00";
    json d = build(doc);
    // The discount sits between the subtotal and the tax. It is stored as a positive 1000 and
    // printed with a minus; "10.00" becomes 10% in the label.
    EXPECT_EQ(d["totals"][1],
              json({{"label", "Discount (10%)"}, {"value", MINUS + "€10.00"}, {"strong", false}}));
    doc["discount_kind"] = "amount";
    EXPECT_EQ(build(doc)["totals"][1]["label"], "Discount");
    // A discount on a negative subtotal adds: one sign or none, never "−-€20.00".
    doc["discount_total"] = -2000;
    EXPECT_EQ(build(doc)["totals"][1]["value"], "€20.00");
    doc["discount_total"] = 2000;
    EXPECT_EQ(build(doc)["totals"][1]["value"], MINUS + "€20.00");

    doc = invoice();
    // With inclusive prices the tax is already part of the total, so its row moves below the total
    // and its label says so.
    doc["price_mode"] = "inclusive";
    d = build(doc);
    EXPECT_EQ(labels_of(d["totals"]),
              (std::vector<std::string>{"Subtotal", "Total", "Total includes VAT (20%)"}));
}

TEST(DocumentData, MetaAndStampByKind) {
    json quote = invoice();
    // The row still has a due date and a total, but a quote shows "Valid Until" in place of "Due
    // Date" and has no "Amount Due".
    quote["kind"] = "quote";
    quote["number"] = "QUO-1";
    json d = build(quote);
    EXPECT_EQ(d["title"], "Quote");
    EXPECT_EQ(labels_of(d["meta"]),
              (std::vector<std::string>{"Quote No.", "Issue Date", "Valid Until", "Reference"}));
    EXPECT_EQ(labels_of(d["totals"]).back(), "Total");

    json credit = invoice();
    credit["kind"] = "credit_note";
    credit["credit_for"] = {{"id", 3}, {"kind", "invoice"}, {"number", "INV-0003"}};
    // Once trimmed, the reference equals the number of the credited invoice, so "Reference" would
    // only repeat "For invoice" and is left out. A different text, such as "Return 12" below, gets
    // its own row.
    credit["reference"] = " INV-0003 ";
    // A paid sum on a credit note adds no row: "Total" is still the last one.
    credit["paid_total"] = 500;
    d = build(credit);
    EXPECT_EQ(labels_of(d["meta"]),
              (std::vector<std::string>{"Credit Note No.", "Issue Date", "For invoice"}));
    EXPECT_EQ(value_of(d["meta"], "For invoice"), "INV-0003");
    EXPECT_TRUE(d["payment"].is_null());
    EXPECT_EQ(labels_of(d["totals"]).back(), "Total");
    credit["reference"] = "Return 12";
    EXPECT_EQ(
        labels_of(build(credit)["meta"]),
        (std::vector<std::string>{"Credit Note No.", "Issue Date", "For invoice", "Reference"}));

    struct Case {
        const char* kind;
        const char* status;
        const char* stamp;  // null: none
    };
    // The stamp depends on kind and status together: "paid" stamps an invoice but not a credit
    // note, whereas "void" stamps both quotes and credit notes.
    const Case cases[] = {
        {"invoice", "overdue", "OVERDUE"}, {"invoice", "paid", "PAID"},
        {"invoice", "partial", nullptr},   {"invoice", "draft", "DRAFT"},
        {"quote", "draft", "DRAFT"},       {"quote", "void", "VOID"},
        {"quote", "sent", nullptr},        {"quote", "accepted", nullptr},
        {"quote", "expired", nullptr},     {"credit_note", "paid", nullptr},
        {"credit_note", "void", "VOID"},
    };
    for (const auto& c : cases) {
        json doc = invoice();
        doc["kind"] = c.kind;
        doc["display_status"] = c.status;
        const json stamp = build(doc)["stamp"];
        if (c.stamp)
            EXPECT_EQ(stamp["text"], c.stamp) << c.kind << " " << c.status;
        else
            EXPECT_TRUE(stamp.is_null()) << c.kind << " " << c.status;
    }
}

TEST(DocumentData, ColumnsFollowTheLines) {
    struct Case {
        const char* name;
        std::vector<json> lines;
        const char* tax_column;
        bool tax_col;
    };
    // "auto" shows the tax column as soon as two lines differ in their tax_ids. The lists are
    // compared in order, so {"1", "2"} and {"2", "1"} count as different. "never" and "always"
    // ignore the lines.
    const Case cases[] = {
        {"same single tax", {line("a", {"1"}), line("b", {"1"})}, "auto", false},
        {"taxed and untaxed", {line("a", {"1"}), line("b", {"1"}), line("c")}, "auto", true},
        {"never", {line("a", {"1"}), line("c")}, "never", false},
        {"always without taxes", {line("a")}, "always", true},
        {"no taxes at all", {line("a"), line("b")}, "auto", false},
        {"same ids in another order", {line("a", {"1", "2"}), line("b", {"2", "1"})}, "auto", true},
        {"no lines", {}, "auto", false},
    };
    for (const auto& c : cases) {
        json doc = invoice();
        doc["lines"] = c.lines;
        ThemeConfig theme;
        theme.tax_column = c.tax_column;
        EXPECT_EQ(build(doc, theme)["show"]["tax_col"], c.tax_col) << c.name;
    }

    json doc = invoice();
    // The {} given for tax_ids is a null json, unlike the default json::array(), so these lines
    // also cover a row that has no list of taxes.
    doc["lines"] = {line("pct", {}, {{"discount_kind", "percent"}, {"discount_value", "12.50"}}),
                    line("amt", {}, {{"discount_kind", "amount"}, {"discount_value", "5"}}),
                    line("no value", {}, {{"discount_kind", "percent"}}),
                    line("other kind", {}, {{"discount_kind", "fixed"}, {"discount_value", "1"}}),
                    line("unknown tax", {"9"}, {{"unit", " h "}}),
                    "not an object"};
    ThemeConfig theme;
    json d = build(doc, theme);
    EXPECT_EQ(d["lines"][0]["discount"], "12.5%");
    EXPECT_EQ(d["lines"][1]["discount"], "€5.00");
    EXPECT_EQ(d["lines"][2]["discount"], "");
    EXPECT_EQ(d["lines"][3]["discount"], "");
    EXPECT_EQ(d["lines"][4]["tax"], "");
    EXPECT_EQ(d["lines"][4]["unit"], "h");
    // An entry that is not an object still takes up a row, filled with defaults: quantity 1 and
    // sums of zero.
    EXPECT_EQ(d["lines"][5], json({{"name", ""},
                                   {"description", nullptr},
                                   {"qty", "1"},
                                   {"unit", ""},
                                   {"price", "€0.00"},
                                   {"discount", ""},
                                   {"tax", ""},
                                   {"amount", "€0.00"}}));
    // The tax column appears because one line has the id "9" and the others have none, even though
    // "9" is unknown and prints nothing. The unit column stays off, although a line has a unit,
    // until the theme asks for it.
    EXPECT_EQ(d["show"], json({{"discount_col", true}, {"tax_col", true}, {"unit", false}}));
    theme.show_unit = true;
    EXPECT_TRUE(build(doc, theme)["show"]["unit"]);
    // A discount kind without a value prints nothing and so opens no column. The unit column also
    // goes, though show_unit is still set, because this line has no unit.
    doc["lines"] = {line("pct", {}, {{"discount_kind", "percent"}})};
    EXPECT_EQ(build(doc, theme)["show"],
              json({{"discount_col", false}, {"tax_col", false}, {"unit", false}}));
}

TEST(DocumentData, NotesFooterAndTaxNote) {
    json doc = invoice();
    doc["notes"] = "   ";
    doc["footer"] = "  ";
    // With both flags set, the reverse charge note wins; the exemption shows only once that flag
    // is 0.
    doc["reverse_charge"] = 1;
    doc["tax_exempt"] = 1;
    json d = build(doc);
    EXPECT_TRUE(d["notes"].is_null());
    EXPECT_EQ(d["footer"], "Thanks");
    EXPECT_EQ(d["tax_note"], "Reverse charge: customer to account for VAT.");
    doc["reverse_charge"] = 0;
    EXPECT_EQ(build(doc)["tax_note"], "Tax exempt.");
    // A JSON boolean is not equal to the number 1, so true sets no flag and gives no note.
    doc["tax_exempt"] = true;  // flags are stored as 0 or 1
    EXPECT_TRUE(build(doc)["tax_note"].is_null());
    json biz = business();
    // The footer is null only when both sources fail: the document's is blank and the business has
    // no default.
    biz.erase("default_footer");
    biz["payment_details"] = " ";
    d = build(doc, {}, biz);
    EXPECT_TRUE(d["footer"].is_null());
    EXPECT_TRUE(d["payment"].is_null());
}

TEST(DocumentData, ARowThatIsNoObjectGivesAnInvoiceOfDefaults) {
    // An array as the document and null as the business must not throw. Missing lines become an
    // empty array, not null, and money falls back to dollars.
    const json d = build(json::array(), {}, json(nullptr));
    EXPECT_EQ(d["kind"], "invoice");
    EXPECT_EQ(d["number"], "");
    EXPECT_EQ(d["lines"], json::array());
    EXPECT_EQ(d["totals"][0]["value"], "$0.00");
    EXPECT_EQ(d["totals"].back(), json({{"label", "Total"}, {"value", "$0.00"}, {"strong", true}}));
    EXPECT_TRUE(d["shipping"].is_null());
    EXPECT_EQ(d["customer"]["name"], "");
}

}  // namespace
}  // namespace tv_pdf::data
