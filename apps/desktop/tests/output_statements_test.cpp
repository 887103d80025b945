/*
 * Checks the commands that make a customer's statement: its figures over a period, its suggested
 * file name, the saved PDF and the preview of its pages. The tests first enter documents and
 * payments, then ask for a period built by args() and compare the reply or the exact text of the
 * refusal. Prices go in as decimal text and figures come back in whole cents, so "100.00" becomes
 * 10000. A payment needs the id of its document, so the invoice has to be saved before it is paid.
 */
#include <gtest/gtest.h>

#include "docs_fixture.hpp"

namespace {

using docs_test::DocsTest;
namespace fs = std::filesystem;
using nlohmann::json;
using tv_test::read_file;
using tv_test::write_file;

// data() is for requests that must succeed and refusal() for those that must fail; both wrap the
// arguments for the fixture's business.
class Statements : public DocsTest {
  protected:
    // An issued invoice (or credit note) of one untaxed line dated `date`.
    std::int64_t issued(const std::string& kind, const std::string& date, const std::string& price,
                        const std::string& status = "sent") {
        json input = priced(kind, price);
        // The date decides whether a document falls before, in or after the period, so it is set
        // before saving, in place of any date the input came with.
        input["issue_date"] = date;
        return save_with_status(input, status);
    }
    json args(const std::string& from, const std::string& to, json extra = json::object()) const {
        json a = {{"customer_id", customer_}, {"from", from}, {"to", to}};
        // A key in extra replaces one of the same name, so it can override the customer or the
        // dates as well as add a currency.
        a.update(extra);
        return a;
    }
    json data(json a) { return ok("statement_data", {{"business_id", business_}, {"args", a}}); }
    std::string refusal(const std::string& command, json a) {
        // The path goes along even to commands that have no use for it, so that one helper serves
        // the figures, the PDF and the preview.
        return refused(command, {{"business_id", business_}, {"args", a}, {"path", "x.pdf"}});
    }
};

TEST_F(Statements, FiguresAroundThePeriod) {
    // The invoice lies before the period, the payment in it and the credit note after it. So the
    // period opens at 10000, takes off 4000 and closes at 6000; the later 1000 must not show.
    const std::int64_t invoice = issued("invoice", "2024-01-20", "100.00");
    pay(invoice, 4000, "2024-02-10");
    issued("credit_note", "2024-03-05", "10.00");
    const json reply = data(args("2024-02-01", "2024-02-29"));
    EXPECT_EQ(reply["currency"], "EUR");
    const json& s = reply["statement"];
    EXPECT_EQ(s["from"], "2024-02-01");
    EXPECT_EQ(s["to"], "2024-02-29");
    EXPECT_EQ(s["opening_balance"], 10000);
    EXPECT_EQ(s["total_debits"], 0);
    EXPECT_EQ(s["total_credits"], 4000);
    EXPECT_EQ(s["closing_balance"], 6000);
    // Stops the test here if there is no line, as the next check reads the first one.
    ASSERT_EQ(s["lines"].size(), 1u);
    EXPECT_EQ(s["lines"][0], json({{"balance", 6000},
                                   {"credit", 4000},
                                   {"date", "2024-02-10"},
                                   {"debit", 0},
                                   {"description", "INV-0001|"},
                                   {"kind", "payment"},
                                   {"reference", ""}}));
    // A one-day period is allowed.
    EXPECT_EQ(data(args("2024-02-10", "2024-02-10"))["statement"]["lines"].size(), 1u);
}

TEST_F(Statements, DraftAndVoidLeftOutButTheirPaymentsListedInDayOrder) {
    issued("invoice", "2024-02-05", "40.00", "void");
    // Sent at first so that it can take a payment, then put back to draft. The invoice drops out
    // of the statement, but the 700 paid stays in.
    const std::int64_t redrafted = issued("invoice", "2024-02-05", "30.00");
    pay(redrafted, 700, "2024-02-05");
    ok("set_document_status", {{"business_id", business_}, {"id", redrafted}, {"status", "draft"}});
    const std::int64_t paid = issued("invoice", "2024-02-05", "50.00");
    pay(paid, 1000, "2024-02-05");
    // Entered after both payments yet expected before them: within one day the documents come
    // first, not the order of entry.
    issued("credit_note", "2024-02-05", "5.00");
    const json lines = data(args("2024-02-01", "2024-02-29"))["statement"]["lines"];
    std::vector<std::string> kinds;
    for (const json& l : lines)
        kinds.push_back(l["kind"]);
    // One invoice line for the three invoices entered, since the void one and the redrafted one
    // are left out, but both payments.
    EXPECT_EQ(kinds, (std::vector<std::string>{"invoice", "credit_note", "payment", "payment"}));
}

TEST_F(Statements, CurrencyOfTheArgumentsElseOfTheCustomer) {
    issued("invoice", "2024-02-05", "50.00");
    struct Case {
        json extra;
        const char* currency;
        std::size_t lines;
    };
    // The invoice is in EUR. Asking for USD does not convert it but leaves it out, hence no lines.
    const Case cases[] = {
        {json::object(), "EUR", 1},
        {{{"currency", nullptr}}, "EUR", 1},
        {{{"currency", ""}}, "EUR", 1},  // an empty currency counts as none
        {{{"currency", "USD"}}, "USD", 0},
    };
    for (const auto& c : cases) {
        const json reply = data(args("2024-02-01", "2024-02-29", c.extra));
        EXPECT_EQ(reply["currency"], c.currency) << c.extra;
        EXPECT_EQ(reply["statement"]["lines"].size(), c.lines) << c.extra;
    }
    // The 50.00 still owed in EUR must not slip into the USD balance either.
    EXPECT_EQ(data(args("2024-02-01", "2024-02-29",
                        {{"currency", "USD"}}))["statement"]["closing_balance"],
              0);
}

TEST_F(Statements, RefusalsInTheirOrder) {
    const std::string prefix = "invalid args `args` for command `statement_data`: ";
    struct Case {
        json args;
        std::string text;
    };
    // Missing fields and wrong types are refused before the dates are looked at. In the fifth case
    // both dates are bad and the start is the one named; 2024 has a 29 February but no 30th. The
    // sixth shows that a month of one digit is refused.
    const Case cases[] = {
        {{{"from", "2024-01-01"}, {"to", "2024-01-31"}}, prefix + "missing field `customer_id`"},
        {{{"customer_id", customer_}, {"to", "2024-01-31"}}, prefix + "missing field `from`"},
        {{{"customer_id", customer_}, {"from", "2024-01-01"}}, prefix + "missing field `to`"},
        {{{"customer_id", "1"}, {"from", "2024-01-01"}, {"to", "2024-01-31"}},
         prefix + "invalid type: string \"1\", expected i64"},
        {args("2024-02-30", "nonsense"), "Invalid date 2024-02-30"},
        {args("2024-02-01", "2024-2-28"), "Invalid date 2024-2-28"},
        {args("2024-03-01", "2024-02-01"), "Start date is after end date"},
        {{{"customer_id", customer_ + 99}, {"from", "2024-01-01"}, {"to", "2024-01-31"}},
         "not found"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal("statement_data", c.args), c.text) << c.args;
    // Calls refused() directly, because refusal() would add the very key that has to be missing.
    EXPECT_EQ(refused("statement_data", {{"business_id", business_}}),
              prefix + "command statement_data missing required key args");
    // Another business's customer is not found either.
    const std::int64_t other = add_business();
    // args() still names the customer of the first business, who exists but does not belong to
    // this one.
    EXPECT_EQ(refused("statement_data",
                      {{"business_id", other}, {"args", args("2024-01-01", "2024-01-31")}}),
              "not found");
}

TEST_F(Statements, FiguresBeyondTheRangeOfAmountsAreRefused) {
    // Each credit note fits; what they take off together is beyond 2^53 - 1 cents.
    issued("credit_note", "2024-02-01", "50000000000000");
    // Each note is 5,000,000,000,000,000 cents, under the limit of 9,007,199,254,740,991. Together
    // they make 10,000,000,000,000,000, so it is the sum that has to be checked, not just each
    // amount.
    issued("credit_note", "2024-02-02", "50000000000000");
    // The PDF and the preview have to refuse as the figures do, rather than print a wrong total.
    for (const char* command : {"statement_data", "save_statement_pdf", "preview_statement"})
        EXPECT_EQ(refusal(command, args("2024-01-01", "2024-12-31")), "Amount is too large")
            << command;
}

TEST_F(Statements, SuggestedNameChecksOnlyTheCustomer) {
    // The ampersand is there to be replaced: it becomes a hyphen in the file name.
    const std::int64_t acme = add_customer(business_, "Acme & Sons");
    EXPECT_EQ(ok("suggested_statement_name",
                 {{"business_id", business_},
                  {"args", {{"customer_id", acme}, {"from", "2024-01-01"}, {"to", "2024-03-31"}}}}),
              "Statement Acme - Sons 2024-01-01 to 2024-03-31.pdf");
    // Neither date is one, and both go into the name as they are. The same texts would be refused
    // by statement_data.
    EXPECT_EQ(ok("suggested_statement_name",
                 {{"business_id", business_},
                  {"args", {{"customer_id", acme}, {"from", "soon"}, {"to", "later"}}}}),
              "Statement Acme - Sons soon to later.pdf");
    // A name too long for a file is cut, on a letter, before the end of the period.
    std::string greek;
    // Each letter takes two bytes in UTF-8, so the name alone is 260 bytes, more than the 255 a
    // Linux file name can have.
    for (int i = 0; i < 130; ++i)
        greek += "Ω";
    const std::string cut =
        ok("suggested_statement_name", {{"business_id", business_},
                                        {"args",
                                         {{"customer_id", add_customer(business_, greek)},
                                          {"from", "2024-01-01"},
                                          {"to", "2024-03-31"}}}});
    // 10 bytes of "Statement ", 240 for 120 whole letters and 4 of ".pdf" make 254. One more
    // letter would make 256, and half a letter would be broken UTF-8. The extension survives the
    // cut; the dates do not.
    EXPECT_EQ(cut, "Statement " + greek.substr(0, 240) + ".pdf");
    EXPECT_EQ(refused("suggested_statement_name",
                      {{"business_id", business_},
                       {"args", {{"customer_id", acme + 99}, {"from", "x"}, {"to", "y"}}}}),
              "not found");
}

TEST_F(Statements, SavesThePdfAndPreviewsItsPages) {
    issued("invoice", "2024-02-05", "50.00");
    const fs::path path = outside() / "statement.pdf";
    // The file exists beforehand, so the save has to replace it; text added at the end would leave
    // the old start in place.
    write_file(path, "old contents, longer than nothing");
    EXPECT_EQ(ok("save_statement_pdf", {{"business_id", business_},
                                        {"args", args("2024-02-01", "2024-02-29")},
                                        {"path", path.string()}}),
              json(nullptr));
    EXPECT_TRUE(read_file(path).starts_with("%PDF-"));
    // Saving a statement must leave no pdf_saved entry in the activity log.
    EXPECT_EQ(count("SELECT COUNT(*) FROM activity_log WHERE action='pdf_saved'"), 0);

    // The folder "no" does not exist. The save reports the system's error and does not create it.
    EXPECT_EQ(refused("save_statement_pdf", {{"business_id", business_},
                                             {"args", args("2024-02-01", "2024-02-29")},
                                             {"path", (outside() / "no" / "x.pdf").string()}}),
              "File error: No such file or directory");

    const json pages = ok("preview_statement",
                          {{"business_id", business_}, {"args", args("2024-02-01", "2024-02-29")}});
    // A single invoice fits on one page, and the reply is a list with one image for it.
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0].get<std::string>().starts_with("data:image/png;base64,iVBORw0KGgo"));
}

}  // namespace
