/*
 * Checks that build_statement_data turns a computed customer statement and a business record into
 * the JSON a statement page is drawn from. The tests share two fixtures: statement() runs a fixed
 * list of entries through build_statement for February 2024, and business() gives the issuer's
 * details. Most tests change one part of a fixture, build again and look at the few keys that part
 * should affect. Amounts go in as whole cents and come out as formatted text, so the expected
 * strings check the arithmetic and the formatting together.
 */
#include "tv_pdf/data/statement.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "tv_core/date.hpp"

namespace tv_pdf::data {
namespace {

using nlohmann::json;
using tv_core::Date;
using tv_core::StatementEntry;

// The minus sign U+2212, not the ASCII hyphen; the two look alike in a failure message but compare
// unequal.
const std::string MINUS = "\u2212";

// The text must be a date that Date::parse accepts, because its result is dereferenced without a
// check.
Date d(const char* text) {
    return *Date::parse(text);
}

// An invoice of 100.00 before the period, a payment of 40.00 in it and a credit
// note after it.
CustomerStatement statement(std::optional<std::string> language = std::nullopt) {
    // The last two numbers are debit and credit in cents, so 10000 is €100.00. The text before
    // them depends on the kind: a due date for an invoice, and the invoice number, a bar and the
    // payment method for a payment. The method may be empty, as in "INV-1|".
    std::vector<StatementEntry> entries{
        {d("2024-01-15"), "invoice", "INV-1", "2024-02-14", 10000, 0},
        {d("2024-02-10"), "payment", "", "INV-1|", 0, 4000},
        {d("2024-02-12"), "invoice", "INV-2", "", 2500, 0},
        {d("2024-02-20"), "credit_note", "CN-1", "", 0, 500},
        {d("2024-02-21"), "payment", "BACS 1", "INV-2|bank_transfer", 0, 1000},
        {d("2024-04-01"), "credit_note", "CN-9", "", 0, 1000},
    };
    // The customer's language is German, so a test that wants English labels has to pass "en". The
    // customer's country equals the one in business(), which leaves the customer's address lines
    // empty.
    return {"EUR",
            *tv_core::build_statement(entries, d("2024-02-01"), d("2024-02-29")),
            std::move(language),
            {{"name", "Ann"}, {"language", "de"}, {"billing_country", "IE"}},
            json(nullptr)};
}

// The spaces around the footer are deliberate: the built data must hold "Thanks" without them.
json business() {
    return {{"name", "Shop"},
            {"locale", "en-IE"},
            {"country", "IE"},
            {"payment_details", "IBAN"},
            {"default_footer", " Thanks "}};
}

TEST(StatementData, RowsSummaryAndMeta) {
    // Pins the current day before the build, because the "Date" line of the meta block is today's
    // date and not the end of the period.
    tv_core::FixedToday today(d("2024-03-05"));
    const json s = build_statement_data(statement("en"), business(), {});
    EXPECT_EQ(s["kind"], "statement");
    EXPECT_EQ(s["title"], "Statement");
    EXPECT_EQ(s["number"], "1 Feb 2024 \u2013 29 Feb 2024");
    EXPECT_TRUE(s["stamp"].is_null());
    EXPECT_TRUE(s["shipping"].is_null());
    EXPECT_EQ(s["customer"]["lines"], json::array());  // in the business's own country
    // Amount due is the closing balance: 100.00 - 40.00 + 25.00 - 5.00 - 10.00 = 70.00. The credit
    // note of 1 April lies outside the period and does not lower it.
    EXPECT_EQ(
        s["meta"],
        json::array({{{"label", "Statement Period"}, {"value", "1 Feb 2024 \u2013 29 Feb 2024"}},
                     {{"label", "Date"}, {"value", "5 Mar 2024"}},
                     {{"label", "Amount Due"}, {"value", "€70.00"}}}));
    // The parts that belong to an invoice's item table stay present but empty; a statement's own
    // table is under "statement".
    EXPECT_EQ(s["columns"], json::object());
    EXPECT_EQ(s["show"], json({{"discount_col", false}, {"tax_col", false}, {"unit", false}}));
    EXPECT_EQ(s["lines"], json::array());
    EXPECT_EQ(s["totals"], json::array());

    const json& st = s["statement"];
    EXPECT_EQ(st["columns"], json({{"date", "Date"},
                                   {"type", "Type"},
                                   {"reference", "Reference"},
                                   {"debit", "Charges"},
                                   {"credit", "Payments"},
                                   {"balance", "Balance"}}));
    EXPECT_EQ(st["from_label"], "1 Feb 2024");
    EXPECT_EQ(st["opening_label"], "Opening Balance");
    EXPECT_EQ(st["opening"], "€100.00");
    // Six entries less the one before and the one after the period. This is an ASSERT because the
    // rows are indexed below.
    ASSERT_EQ(st["rows"].size(), 4u);
    EXPECT_EQ(st["rows"][0], json({{"date", "10 Feb 2024"},
                                   {"type", "Payment"},
                                   {"reference", ""},
                                   {"detail", "For invoice INV-1"},
                                   {"debit", ""},
                                   {"credit", "€40.00"},
                                   {"balance", "€60.00"}}));
    EXPECT_EQ(st["rows"][1]["detail"], "");
    EXPECT_EQ(st["rows"][1]["debit"], "€25.00");
    EXPECT_EQ(st["rows"][1]["credit"], "");
    EXPECT_EQ(st["rows"][2]["type"], "Credit Note");
    EXPECT_EQ(st["rows"][2]["detail"], "");
    EXPECT_EQ(st["rows"][3]["detail"], "For invoice INV-2");
    // Total received takes in credit notes as well as payments: 40.00 + 5.00 + 10.00 = 55.00. Only
    // the closing line is strong.
    EXPECT_EQ(
        st["summary"],
        json::array({{{"label", "Opening Balance"}, {"value", "€100.00"}, {"strong", false}},
                     {{"label", "Total Invoiced"}, {"value", "€25.00"}, {"strong", false}},
                     {{"label", "Total Received"}, {"value", MINUS + "€55.00"}, {"strong", false}},
                     {{"label", "Closing Balance"}, {"value", "€70.00"}, {"strong", true}}}));
    EXPECT_EQ(s["payment"], json({{"label", "Payment Details"}, {"text", "IBAN"}}));
    EXPECT_EQ(s["footer"], "Thanks");
    EXPECT_TRUE(s["notes"].is_null());
}

// A due date that parses is written in the document's date style; text that does not parse, such
// as "soon", is shown as it stands.
TEST(StatementData, InvoiceDetailShowsItsDueDate) {
    CustomerStatement s = statement("en");
    s.statement =
        *tv_core::build_statement({{d("2024-02-03"), "invoice", "INV-3", "2024-03-04", 100, 0},
                                   {d("2024-02-04"), "invoice", "INV-4", "soon", 100, 0}},
                                  d("2024-02-01"), d("2024-02-29"));
    // Copied by value, since a reference into the temporary that build_statement_data returns
    // would dangle after this statement.
    const json rows = build_statement_data(s, business(), {})["statement"]["rows"];
    EXPECT_EQ(rows[0]["detail"], "Due Date 4 Mar 2024");
    EXPECT_EQ(rows[1]["detail"], "Due Date soon");
}

// The number ends at the last bar, not the first: "2026|07|bank_transfer" gives "2026|07". With no
// method the closing bar is still there, so "2026|08|" gives "2026|08".
TEST(StatementData, APaymentNamesItsInvoiceWholeWhenTheNumberHoldsABar) {
    CustomerStatement s = statement("en");
    s.statement = *tv_core::build_statement(
        {{d("2024-02-03"), "payment", "", "2026|07|bank_transfer", 0, 100},
         {d("2024-02-04"), "payment", "", "2026|08|", 0, 100}},
        d("2024-02-01"), d("2024-02-29"));
    const json rows = build_statement_data(s, business(), {})["statement"]["rows"];
    EXPECT_EQ(rows[0]["detail"], "For invoice 2026|07");
    EXPECT_EQ(rows[1]["detail"], "For invoice 2026|08");
}

TEST(StatementData, LanguageOfTheArgumentsElseOfTheCustomer) {
    struct Case {
        std::optional<std::string> language;
        json customer_language;
        const char* lang;
    };
    // A language that is passed wins even when it is unsupported or empty: "it" and "" give
    // English, not the customer's German. Without one, the customer's value is used, with "pt-BR"
    // cut to "pt" and a value that is not a string giving English.
    const Case cases[] = {{"fr", "de", "fr"},         {"it", "de", "en"},
                          {std::nullopt, "de", "de"}, {"", "de", "en"},
                          {std::nullopt, 5, "en"},    {std::nullopt, "pt-BR", "pt"}};
    for (const auto& c : cases) {
        CustomerStatement s = statement(c.language);
        s.customer["language"] = c.customer_language;
        EXPECT_EQ(build_statement_data(s, business(), {})["lang"], c.lang)
            << c.language.value_or("(none)");
    }
}

TEST(StatementData, PaymentBlockOnlyWhileSomethingIsOwed) {
    CustomerStatement s = statement("en");
    s.statement = *tv_core::build_statement({}, d("2024-02-01"), d("2024-02-29"));
    json data = build_statement_data(s, business(), {});
    EXPECT_TRUE(data["payment"].is_null());
    // A zero total carries no minus sign, unlike the €55.00 of the first test.
    EXPECT_EQ(data["statement"]["summary"][2]["value"], "€0.00");
    json biz = business();
    // Here €70.00 is owed, so it is the blank text alone that removes the block.
    biz["payment_details"] = "  ";
    EXPECT_TRUE(build_statement_data(statement("en"), biz, {})["payment"].is_null());
}

TEST(StatementData, BusinessDetailsComeFromTheBusinessArgument) {
    CustomerStatement s = statement("en");
    // The record inside the statement differs in name and locale, so the name and the amount
    // format below show which of the two was used.
    s.business = {{"name", "Other"}, {"locale", "de-DE"}};
    const json data = build_statement_data(s, business(), {});
    EXPECT_EQ(data["business"]["name"], "Shop");
    EXPECT_EQ(data["statement"]["opening"], "€100.00");
}

}  // namespace
}  // namespace tv_pdf::data
