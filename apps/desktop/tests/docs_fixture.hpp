/*
 * Gives the document tests a ready business, customer and pair of taxes, with short helpers that
 * build document inputs and run commands on them. SetUp creates the business first and keeps the
 * ids in members, which the builders and command helpers then read. A test usually takes a json
 * input from document, priced or worked_example, stores it with save or save_with_status, then
 * settles it through pay and apply. Results are read back through get, which asks the program, or
 * through column and snapshot, which read the tables directly.
 */
#pragma once

#include <cstdint>

#include "command_fixture.hpp"
#include "tv_core/date.hpp"

namespace docs_test {

namespace fs = std::filesystem;
using nlohmann::json;
using tv_test::read_file;
using tv_test::write_file;

// A data folder started as the program starts it, with one EUR business
// (30 days' terms, 30 days' validity), its rates VAT 20 % and Levy 5 %
// (compound), and one customer. Commands go through the dispatcher; today is
// 2025-03-10.
class DocsTest : public tv_test::CommandTest {
  protected:
    void SetUp() override {
        CommandTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the commands below would run on a half-prepared program.
        if (HasFatalFailure())
            return;
        business_ = add_business();
        // The taxes and the customer are stored under the business id, so the business has to
        // exist first.
        vat_ = add_tax(business_, "VAT", "20", false);
        levy_ = add_tax(business_, "Levy", "5", true);
        customer_ = add_customer(business_, "Ann");
    }
    std::int64_t add_business(const std::string& currency = "EUR",
                              const std::string& price_mode = "exclusive",
                              const std::string& tax_rounding = "per_line") {
        return ok("create_business", {{"input",
                                       {{"name", "Shop"},
                                        {"currency", currency},
                                        {"locale", "en-IE"},
                                        {"price_mode", price_mode},
                                        {"tax_rounding", tax_rounding}}},
                                      {"apply_preset", false}})
            .get<std::int64_t>();
    }
    // A compound rate is charged on the net amount plus the tax before it: on 40.50 net, VAT 20 %
    // is 8.10, and Levy 5 % is taken on 48.60, giving 2.43.
    std::int64_t add_tax(std::int64_t business, const std::string& name, const std::string& rate,
                         bool compound) {
        return ok("save_tax", {{"business_id", business},
                               {"id", nullptr},
                               {"input", {{"name", name}, {"rate", rate}, {"compound", compound}}}})
            .get<std::int64_t>();
    }
    std::int64_t add_customer(std::int64_t business, const std::string& name,
                              const std::string& currency = "EUR") {
        return ok("save_customer", {{"business_id", business},
                                    {"id", nullptr},
                                    {"input", {{"name", name}, {"currency", currency}}}})
            .get<std::int64_t>();
    }

    // Quantity, unit price and tax ids travel as text, so ids need std::to_string, while payments
    // and totals are integers in cents. With the defaults the line has no tax and a null discount.
    static json line(const std::string& quantity, const std::string& price,
                     json tax_ids = json::array(), json discount = nullptr) {
        return {{"name", "Work"},
                {"quantity", quantity},
                {"unit_price", price},
                {"tax_ids", tax_ids},
                {"discount", discount}};
    }
    // A document of the kind for the customer, with one line of 100.00 and VAT.
    json document(const std::string& kind = "invoice") const {
        return {{"kind", kind},
                {"customer_id", customer_},
                {"issue_date", "2025-03-10"},
                {"currency", "EUR"},
                {"lines", json::array({line("1", "100.00", {std::to_string(vat_)})})}};
    }
    // Line 1: 3 × 19.99 with VAT; line 2: 50.00 less 10 % with VAT and the
    // compound Levy; 10 % off the document.
    json worked_example(const std::string& kind = "invoice") const {
        // In cents, the lines come to 5997 and 4500, together 10497. The document discount of 10 %
        // rounds to 1050 and leaves 9447 before tax.
        json input = document(kind);
        input["lines"] = {line("3", "19.99", {std::to_string(vat_)}),
                          line("1", "50.00", {std::to_string(vat_), std::to_string(levy_)},
                               {{"kind", "percent"}, {"value", "10"}})};
        input["discount"] = {{"kind", "percent"}, {"value", "10"}};
        return input;
    }
    // A document of the kind with one untaxed line at the price.
    json priced(const std::string& kind, const std::string& price) const {
        // Replacing the lines drops the VAT of document(), so the total equals the price: "100.00"
        // gives 10000, not 12000.
        json input = document(kind);
        input["lines"] = {line("1", price)};
        return input;
    }
    // A null id creates a new document, and an existing id would address that one. The business is
    // always business_, so a test about another business has to issue its own command.
    std::int64_t save(json input, json id = nullptr) {
        return ok("save_document", {{"business_id", business_}, {"id", id}, {"input", input}})
            .get<std::int64_t>();
    }
    // A document given a status other than draft the way the page does.
    std::int64_t save_with_status(json input, const std::string& status) {
        const std::int64_t id = save(std::move(input));
        // A newly saved document is already a draft, so that status needs no command.
        if (status != "draft")
            ok("set_document_status", {{"business_id", business_}, {"id", id}, {"status", status}});
        return id;
    }
    // The reply carries worked-out values such as display_status and balance. To check what is
    // stored in the table, use column() instead.
    json get(std::int64_t id) {
        return ok("get_document", {{"business_id", business_}, {"id", id}});
    }
    // The amount is in cents, and the default date is the fixture's fixed today. Use it for
    // payments that should be accepted; tests of refusals issue add_payment themselves.
    std::int64_t pay(std::int64_t invoice, std::int64_t amount,
                     const std::string& date = "2025-03-10") {
        return ok("add_payment", {{"business_id", business_},
                                  {"document_id", invoice},
                                  {"input", {{"date", date}, {"amount", amount}}}})
            .get<std::int64_t>();
    }

    // Applies credit and returns the application's id.
    std::int64_t apply(std::int64_t credit_note, std::int64_t invoice, std::int64_t amount) {
        ok("apply_credit", {{"business_id", business_},
                            {"credit_note_id", credit_note},
                            {"invoice_id", invoice},
                            {"amount", amount}});
        // The id is taken from the table as the highest one, which is the row just added, so this
        // must directly follow the command.
        return count("SELECT MAX(id) FROM credit_applications");
    }
    // The stored column of one document.
    json column(std::int64_t id, const std::string& name) {
        // SQL cannot bind a column name as a parameter, so the name is joined into the text and
        // only the id is bound.
        auto found = rows("SELECT " + name + " AS v FROM documents WHERE id=?1", {id});
        // A missing row gives a text that differs from null, so a check for a null column cannot
        // pass because the document is gone.
        return found.empty() ? json("no such document") : found[0]["v"];
    }

    // Everything a failed command must leave as it was.
    std::string snapshot() {
        // Selecting every column in rowid order makes the dump repeatable, so two equal strings
        // mean that these tables hold the same rows. Changes in a table outside the list go
        // unnoticed.
        json all = json::object();
        for (const char* table : {"documents", "document_lines", "payments", "credit_applications",
                                  "number_sequences", "activity_log", "expenses"})
            all[table] = rows(std::string("SELECT * FROM ") + table + " ORDER BY rowid");
        return all.dump();
    }

    // Being a member, it exists before SetUp runs and lasts until the test ends, so all commands
    // see the same day. The result of from_ymd is dereferenced directly, so the date must be a
    // real one.
    tv_core::FixedToday today_{*tv_core::Date::from_ymd(2025, 3, 10)};
    // These ids stay 0 until SetUp fills them, and document() and save() read them at the time of
    // the call.
    std::int64_t business_ = 0;
    std::int64_t vat_ = 0;
    std::int64_t levy_ = 0;
    std::int64_t customer_ = 0;
};

}  // namespace docs_test
