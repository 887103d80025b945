/*
 * Builds fixed invoice and statement documents as JSON, plus an SVG logo, without touching a
 * database or a clock, so equal arguments give equal data. invoice() and statement() each fill in
 * the keys of their kind and then pass the object through common_parts(), which adds the parties,
 * texts and labels both share. Their only argument is the number of table rows, which lets a
 * caller choose how long the document gets. Amounts are finished text: nothing is summed, and the
 * totals do not follow the rows.
 */
#pragma once

// Data objects shaped as the data builders make them, for the sample tool,
// the tests and the benchmark.

#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace tv_pdf::samples {

// Takes the object by value, adds the shared keys and returns it. A key set here replaces one the
// caller has already set, so a document that needs a different value must change it after this
// call.
inline nlohmann::json common_parts(nlohmann::json d) {
    using nlohmann::json;
    d["lang"] = "en";
    // In these braces a list made up only of pairs that start with a string becomes an object, and
    // other lists become arrays. So "contact" is an array of two strings, while the whole value is
    // an object.
    d["business"] = {
        {"name", "Northwind Studio"},
        {"lines",
         {"Northwind Studio Ltd", "12 Harbour Street", "Bristol BS1 4RB", "United Kingdom"}},
        {"contact", {"hello@northwind.example", "+44 117 496 0000"}},
        {"ids", {"VAT GB123456789"}}};
    d["customer"] = {{"heading", "Bill To"},
                     {"name", "Acme Trading GmbH"},
                     {"lines", {"Friedrichstraße 42", "10117 Berlin", "Germany"}},
                     {"contact", {"accounts@acme.example"}},
                     {"ids", {"Tax ID: DE987654321"}}};
    d["shipping"] = {{"heading", "Ship To"},
                     {"lines", {"Acme Warehouse", "Am Hafen 3", "20457 Hamburg"}}};
    // Present but null, the way these objects mark a part that the document does not have.
    d["tax_note"] = nullptr;
    d["payment"] = {
        {"label", "Payment Details"},
        {"text", "Bank: Harbour Bank\nIBAN: GB33 BUKB 2020 1555 5555 55\nBIC: BUKBGB22"}};
    d["notes"] = {{"label", "Notes"}, {"text", "Thank you for your business."}};
    d["terms"] = {{"label", "Terms & Conditions"},
                  {"text", "Payment within 30 days. Late payments incur 2% interest per month."}};
    d["footer"] = "Northwind Studio Ltd · Registered in England No. 01234567";
    d["labels"] = {{"page", "Page"}, {"of", "of"}, {"from", "From"}};
    return d;
}

// With zero lines the table is empty, while the totals and the amount due stay as they are.
inline nlohmann::json invoice(int lines = 4) {
    using nlohmann::json;
    json d = json::object();
    d["kind"] = "invoice";
    d["title"] = "Invoice";
    d["number"] = "INV-2026-0042";
    d["stamp"] = {{"text", "OVERDUE"}, {"color", "#dc2626"}};
    d["meta"] = json::array({{{"label", "Invoice No."}, {"value", "INV-2026-0042"}},
                             {{"label", "Issue Date"}, {"value", "Mar 5, 2026"}},
                             {{"label", "Due Date"}, {"value", "Apr 4, 2026"}},
                             {{"label", "Amount Due"}, {"value", "£4,218.00"}}});
    d["columns"] = {{"item", "Description"},      {"qty", "Qty"},           {"unit", "Unit"},
                    {"unit_price", "Unit Price"}, {"discount", "Discount"}, {"tax", "Tax"},
                    {"amount", "Amount"}};
    // All the optional columns are on, so the item table is at its widest.
    d["show"] = {{"unit", true}, {"discount_col", true}, {"tax_col", true}};
    static const char* names[] = {"Brand identity workshop", "Logo design",
                                  "Website design",          "Copywriting",
                                  "Photography day rate",    "Print proofs"};
    json rows = json::array();
    for (int i = 0; i < lines; ++i) {
        // The remainders vary the rows so that filled and empty cells mix. Row 2 (i = 1) is "Logo
        // design 2" with no description, 2 days, no discount and 20% VAT; row 5 (i = 4) has no
        // description either, but 1.5 h, a 10% discount and 5% VAT. The pattern repeats after 12
        // rows. Both branches of the description are wrapped in json because a null pointer and a
        // string have no common type.
        rows.push_back({{"name", fmt::format("{} {}", names[i % 6], i + 1)},
                        {"description", i % 3 == 1 ? json(nullptr)
                                                   : json("Includes two rounds of revisions\n"
                                                          "Delivered as PDF and source files")},
                        {"qty", i % 2 ? "2" : "1.5"},
                        {"unit", i % 2 ? "days" : "h"},
                        {"price", "£650.00"},
                        {"discount", i % 4 == 0 ? "10%" : ""},
                        {"tax", i % 2 ? "VAT (20%)" : "VAT (5%)"},
                        {"amount", "£1,300.00"}});
    }
    d["lines"] = rows;
    // The three figures agree with each other: 20% of 3,515.00 is 703.00, and together they make
    // 4,218.00.
    d["totals"] = json::array({{{"label", "Subtotal"}, {"value", "£3,515.00"}, {"strong", false}},
                               {{"label", "VAT (20%)"}, {"value", "£703.00"}, {"strong", false}},
                               {{"label", "Total"}, {"value", "£4,218.00"}, {"strong", true}}});
    return common_parts(d);
}

inline nlohmann::json statement(int rows = 8) {
    using nlohmann::json;
    json d = json::object();
    d["kind"] = "statement";
    d["title"] = "Statement";
    d["number"] = "Jan 1, 2026 – Mar 31, 2026";
    d["stamp"] = nullptr;
    d["meta"] = json::array({{{"label", "Period"}, {"value", "Jan 1, 2026 – Mar 31, 2026"}},
                             {{"label", "Issue Date"}, {"value", "Apr 2, 2026"}},
                             {{"label", "Amount Due"}, {"value", "£2,150.00"}}});
    // The item table's keys stay in place but empty; the rows of a statement go under "statement"
    // below.
    d["columns"] = json::object();
    d["show"] = {{"unit", false}, {"discount_col", false}, {"tax_col", false}};
    d["lines"] = json::array();
    d["totals"] = json::array();
    json entries = json::array();
    for (int i = 0; i < rows; ++i) {
        // Every third row is a payment, starting with the third (i = 2), and fills the credit
        // column in place of the debit one.
        bool payment = i % 3 == 2;
        // The day runs from 1 to 28 and then starts again, so row 29 is Feb 1 and the date exists
        // in any year. The balance is filler, not a running sum: i = 1 gives "£2,137.00", and i =
        // 8 gives "£9,096.00", where the padding to three digits keeps the thousands group whole.
        entries.push_back({{"date", fmt::format("Feb {}, 2026", i % 28 + 1)},
                           {"type", payment ? "Payment" : "Invoice"},
                           {"reference", fmt::format("INV-2026-{:04}", i + 1)},
                           {"detail", payment ? "Bank transfer" : ""},
                           {"debit", payment ? "" : "£1,200.00"},
                           {"credit", payment ? "£800.00" : ""},
                           {"balance", fmt::format("£{},{:03}.00", i + 1, (i * 137) % 1000)}});
    }
    // The summary adds up by itself, whatever the number of rows: 350.00 + 3,600.00 - 1,800.00 =
    // 2,150.00, the same amount as in the meta block.
    d["statement"] = {
        {"columns",
         {{"date", "Date"},
          {"type", "Type"},
          {"reference", "Reference"},
          {"debit", "Debit"},
          {"credit", "Credit"},
          {"balance", "Balance"}}},
        {"from_label", "Jan 1, 2026"},
        {"opening_label", "Opening balance"},
        {"opening", "£350.00"},
        {"rows", entries},
        {"summary",
         json::array({{{"label", "Opening balance"}, {"value", "£350.00"}, {"strong", false}},
                      {{"label", "Invoiced"}, {"value", "£3,600.00"}, {"strong", false}},
                      {{"label", "Paid"}, {"value", "−£1,800.00"}, {"strong", false}},
                      {{"label", "Balance Due"}, {"value", "£2,150.00"}, {"strong", true}}})}};
    json out = common_parts(d);
    // These four must be cleared after common_parts(), which would otherwise fill them again. The
    // footer and the two parties are kept.
    out["shipping"] = nullptr;
    out["payment"] = nullptr;
    out["notes"] = nullptr;
    out["terms"] = nullptr;
    return out;
}

// A small two-colour vector logo.
inline std::string svg_logo() {
    // The adjacent raw strings join into one document with no line breaks, and need no escapes for
    // the quotes. At 240 by 80 it is three times as wide as it is high.
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="240" height="80" viewBox="0 0 240 80">)"
           R"(<rect x="0" y="0" width="80" height="80" rx="18" fill="#0f766e"/>)"
           R"(<circle cx="40" cy="40" r="20" fill="#f59e0b"/>)"
           R"(<text x="95" y="52" font-family="sans-serif" font-size="34" fill="#111827">NWS</text>)"
           R"(</svg>)";
}

}  // namespace tv_pdf::samples
