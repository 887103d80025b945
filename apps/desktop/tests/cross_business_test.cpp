/*
 * Gives a second business records of many kinds, then calls commands on them under the wrong
 * business id and under one that does not exist. SetUp builds the records through the commands
 * themselves, so each id is real and would work for its owner. The tests are tables of calls: a
 * row holds the command, its arguments and the expected sentence, and a loop runs them. A dump of
 * the whole database, taken before the loop, is compared after each refusal, so a row that is
 * written before the check fails the test too.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "png_fixture.hpp"

#include "recurring_fixture.hpp"

// A record is reached only through its own business: every command that takes
// a business and another record's id, called with another business or with a
// business that does not exist, answers "not found" or its sentence and
// writes nothing.
namespace recurring_test {
namespace {

namespace fs = std::filesystem;
using tv_test::write_file;

// Holds other_, the second business, and the ids of its records, while business_ from the base
// class stays the caller's own. The helpers that create records always act as other_.
class CrossBusiness : public RecurringTest {
  protected:
    void SetUp() override {
        RecurringTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the lines below would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        // The order matters: documents need the customer and the tax, and the credit and the
        // payment need the invoice. Later steps read the members set by earlier ones, which are 0
        // until then.
        other_ = add_business("USD");
        zed_ = add_customer(other_, "Zed", "USD");
        // This customer gets no documents, so that nothing except the business check stands in the
        // way of deleting it. Deleting zed_, which has documents, must give the same answer.
        unused_ = add_customer(other_, "Yan", "USD");
        tax_ = add_tax(other_, "Sales tax", "8", false);
        item_ = theirs("save_item", {{"input", {{"name", "Hosting"}, {"unit_price", "5"}}}});
        category_ = theirs("save_expense_category", {{"name", "Rent"}});
        expense_ = theirs("save_expense", {{"input", expense()}});
        invoice_ = their_document("invoice", "sent");
        draft_ = their_document("invoice", "draft");
        quote_ = their_document("quote", "sent");
        credit_note_ = their_document("credit_note", "sent");
        ok("apply_credit", {{"business_id", other_},
                            {"credit_note_id", credit_note_},
                            {"invoice_id", invoice_},
                            {"amount", 100}});
        // The id is read from the table: the application just made has the highest one.
        application_ = count("SELECT MAX(id) FROM credit_applications");
        payment_ = ok("add_payment", {{"business_id", other_},
                                      {"document_id", invoice_},
                                      {"input", {{"date", "2025-03-10"}, {"amount", 200}}}})
                       .get<std::int64_t>();
        // profile() fills in a customer of the caller's own business, so both the customer and the
        // template are swapped for those of other_ before saving under that business.
        json input = profile("Theirs", "2025-04-01");
        input["customer_id"] = zed_;
        input["template"] = their_input("invoice");
        profile_ = save_profile(input, nullptr, other_);
    }

    // Created through the commands as the other business.
    std::int64_t theirs(const std::string& command, json args) {
        args["business_id"] = other_;
        args["id"] = nullptr;
        return ok(command, args).get<std::int64_t>();
    }
    // Reads zed_ and tax_, so it may be called only after SetUp has set both. The tax id goes into
    // the line as text.
    json their_input(const std::string& kind) const {
        return {{"kind", kind},
                {"customer_id", zed_},
                {"issue_date", "2025-03-10"},
                {"currency", "USD"},
                {"lines", {line("1", "10.00", {std::to_string(tax_)})}}};
    }
    // A saved document starts as a draft, so only another status needs the second call.
    std::int64_t their_document(const std::string& kind, const std::string& status) {
        const std::int64_t id = theirs("save_document", {{"input", their_input(kind)}});
        if (status != "draft")
            ok("set_document_status", {{"business_id", other_}, {"id", id}, {"status", status}});
        return id;
    }
    static json expense() {
        return {{"date", "2025-03-10"}, {"amount", 1000}, {"tax_amount", 0}, {"currency", "USD"}};
    }

    // Every row of every table.
    std::string every_table() {
        // The table names come from the database itself, so a table added later is covered without
        // a change here. Ordering by rowid makes two dumps of the same data equal as text; it also
        // requires each table to have a rowid.
        json all = json::object();
        for (const auto& table :
             rows("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name")) {
            const std::string name = table["name"];
            all[name] = rows("SELECT * FROM \"" + name + "\" ORDER BY rowid");
        }
        return all.dump();
    }

    std::int64_t other_ = 0;
    std::int64_t zed_ = 0;
    std::int64_t unused_ = 0;
    std::int64_t tax_ = 0;
    std::int64_t item_ = 0;
    std::int64_t category_ = 0;
    std::int64_t expense_ = 0;
    std::int64_t invoice_ = 0;
    std::int64_t draft_ = 0;
    std::int64_t quote_ = 0;
    std::int64_t credit_note_ = 0;
    std::int64_t application_ = 0;
    std::int64_t payment_ = 0;
    std::int64_t profile_ = 0;
};

// Must stay above the ids that the tests give to businesses, or the cases for a missing business
// would reach a real one.
constexpr std::int64_t NO_BUSINESS = 99;

TEST_F(CrossBusiness, AnotherBusinesssRecordIsNotFoundAndNothingIsWritten) {
    const json payment = {{"date", "2025-03-11"}, {"amount", 100}};
    const json statement = {{"customer_id", zed_}, {"from", "2025-01-01"}, {"to", "2025-12-31"}};
    json mine = profile("Mine", "2025-04-01");
    // The two texts are what business_ and NO_BUSINESS get. They default to "not found", so only a
    // row that answers otherwise spells them out.
    struct Case {
        const char* command;
        json args;  // besides the business
        std::string other_text = "not found";
        std::string missing_text = "not found";
    };
    // Two rows differ because of the order of checks. document_defaults looks up the business
    // first, so a missing one is "not found", while business_ exists and is told that the customer
    // is not its own. save_recurring checks the customer first: the one in mine belongs to
    // business_, so under business_ the profile id fails, and under NO_BUSINESS the customer does.
    // Changes and deletions of a document use the draft, so that the sent status cannot be the
    // reason for a refusal.
    const std::vector<Case> cases = {
        {"get_document", {{"id", invoice_}}},
        {"save_document", {{"id", draft_}, {"input", document()}}},
        {"set_document_status", {{"id", draft_}, {"status", "sent"}}},
        {"delete_document", {{"id", draft_}}},
        {"duplicate_document", {{"id", invoice_}}},
        {"convert_quote", {{"id", quote_}}},
        {"create_credit_note", {{"invoice_id", invoice_}}},
        {"apply_credit",
         {{"credit_note_id", credit_note_}, {"invoice_id", invoice_}, {"amount", 1}}},
        {"remove_credit_application", {{"id", application_}}},
        {"add_payment", {{"document_id", invoice_}, {"input", payment}}},
        {"update_payment", {{"id", payment_}, {"input", payment}}},
        {"delete_payment", {{"id", payment_}}},
        {"suggested_pdf_name", {{"id", invoice_}}},
        {"preview_document", {{"id", invoice_}}},
        {"get_customer", {{"id", zed_}}},
        {"save_customer", {{"id", zed_}, {"input", {{"name", "Zed"}}}}},
        {"archive_customer", {{"id", zed_}, {"archived", true}}},
        {"delete_customer", {{"id", unused_}}},
        {"delete_customer", {{"id", zed_}}},
        {"statement_data", {{"args", statement}}},
        {"document_defaults", {{"kind", "invoice"}, {"customer_id", zed_}}, "Choose a customer"},
        {"save_item", {{"id", item_}, {"input", {{"name", "Hosting"}, {"unit_price", "6"}}}}},
        {"archive_item", {{"id", item_}, {"archived", true}}},
        {"save_tax", {{"id", tax_}, {"input", {{"name", "Sales tax"}, {"rate", "9"}}}}},
        {"archive_tax", {{"id", tax_}}},
        {"save_expense", {{"id", expense_}, {"input", expense()}}},
        {"delete_expense", {{"id", expense_}}},
        {"save_expense_category", {{"id", category_}, {"name", "Lease"}}},
        {"delete_expense_category", {{"id", category_}}},
        {"get_recurring", {{"id", profile_}}},
        {"save_recurring", {{"id", profile_}, {"input", mine}}, "not found", "Choose a customer"},
        {"set_recurring_active", {{"id", profile_}, {"active", false}}},
        {"delete_recurring", {{"id", profile_}}},
    };
    // Taken once for the whole table of cases: a write that slips through makes the later cases
    // fail as well, so the first failure is the one to look at.
    const std::string before = every_table();
    for (const Case& c : cases) {
        for (const std::int64_t business : {business_, NO_BUSINESS}) {
            SCOPED_TRACE(std::string(c.command) + " " + c.args.dump() + " as business " +
                         std::to_string(business));
            json args = c.args;
            args["business_id"] = business;
            EXPECT_EQ(refused(c.command, args),
                      business == NO_BUSINESS ? c.missing_text : c.other_text);
            EXPECT_EQ(every_table(), before);
        }
    }
}

TEST_F(CrossBusiness, NothingIsCreatedForABusinessThatDoesNotExist) {
    json mine = profile("Mine", "2025-04-01");
    struct Case {
        const char* command;
        json args;  // besides the business
        std::string text = "not found";
    };
    // With a null id there is no record whose owner could be checked, so each command has to look
    // at the business itself. save_recurring again stops at the customer, which is not one of
    // business 99.
    const std::vector<Case> cases = {
        {"save_document", {{"id", nullptr}, {"input", document()}}},
        {"save_customer", {{"id", nullptr}, {"input", {{"name", "Ann"}}}}},
        {"save_item", {{"id", nullptr}, {"input", {{"name", "Hosting"}, {"unit_price", "6"}}}}},
        {"save_tax", {{"id", nullptr}, {"input", {{"name", "VAT"}, {"rate", "20"}}}}},
        {"save_expense", {{"id", nullptr}, {"input", expense()}}},
        {"save_expense_category", {{"id", nullptr}, {"name", "Rent"}}},
        {"save_recurring", {{"id", nullptr}, {"input", mine}}, "Choose a customer"},
        {"set_setting", {{"key", "defaults.invoice.notes"}, {"value", "Thanks"}}},
        {"import_customers_commit", {{"rows", json::array({{{"name", "Ann"}}})}}},
    };
    const std::string before = every_table();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        json args = c.args;
        args["business_id"] = NO_BUSINESS;
        EXPECT_EQ(refused(c.command, args), c.text);
        EXPECT_EQ(every_table(), before);
    }
}

// Roads a script can take to a business or a profile that is not there:
// each answers "not found" and writes nothing, neither a row nor a file.
TEST_F(CrossBusiness, RoadsToNoRecordAreNotFoundAndWriteNothing) {
    const fs::path logo = outside() / "logo.png";
    // A real picture, so that the logo case cannot be refused for its contents.
    write_file(logo, tv_test::small_png());
    json gone = profile("Gone", "2025-04-01");
    // Leaves an id that was once valid, next to 99999, which never was: both must be refused in
    // the same way.
    const std::int64_t deleted = save_profile(gone);
    ok("delete_recurring", {{"business_id", business_}, {"id", deleted}});
    const std::int64_t draft = save(document());
    // The document is otherwise the one that save accepts, so the profile id is the only thing
    // left to refuse.
    const auto linked = [&](json profile_id) {
        json input = document();
        input["recurring_profile_id"] = std::move(profile_id);
        return input;
    };
    struct Case {
        const char* title;
        const char* command;
        json args;
    };
    // The rows with an unknown country and with a null source_path would have nothing to add or
    // copy; the missing business must be noticed even so.
    const std::vector<Case> cases = {
        {"a preset", "apply_tax_preset", {{"business_id", NO_BUSINESS}, {"country", "GB"}}},
        {"no preset", "apply_tax_preset", {{"business_id", NO_BUSINESS}, {"country", "Nowhere"}}},
        {"a logo",
         "set_business_logo",
         {{"business_id", NO_BUSINESS}, {"source_path", logo.string()}}},
        {"no logo", "set_business_logo", {{"business_id", NO_BUSINESS}, {"source_path", nullptr}}},
        {"archived with two businesses", "archive_business", {{"business_id", NO_BUSINESS}}},
        {"updated",
         "update_business",
         {{"business_id", NO_BUSINESS}, {"input", {{"name", "Ghost"}, {"currency", "USD"}}}}},
        {"a new document linked to no profile",
         "save_document",
         {{"business_id", business_}, {"id", nullptr}, {"input", linked(99999)}}},
        {"a new document linked to a deleted profile",
         "save_document",
         {{"business_id", business_}, {"id", nullptr}, {"input", linked(deleted)}}},
        {"a draft linked to no profile",
         "save_document",
         {{"business_id", business_}, {"id", draft}, {"input", linked(99999)}}},
    };
    // Passing an error code makes a missing folder give an empty list instead of an exception. The
    // order in which a folder is walked is unspecified, hence the sort before lists are compared.
    const auto files = [&] {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(files_dir(), ec))
            names.push_back(entry.path().string());
        std::ranges::sort(names);
        return names;
    };
    // Both snapshots come after the setup above, which itself writes a draft and saves and deletes
    // a profile.
    const std::string before = every_table();
    const auto files_before = files();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(refused(c.command, c.args), "not found");
        EXPECT_EQ(every_table(), before);
        EXPECT_EQ(files(), files_before);
    }
    // A profile of the business is linked as before.
    const std::int64_t kept = save_profile(profile("Kept", "2025-04-01"));
    // The same kind of input now goes through with a live profile, which shows that the refusals
    // above are due to the id and not to the field being present.
    const std::int64_t document_id = save(linked(kept));
    EXPECT_EQ(
        count(fmt::format("SELECT recurring_profile_id FROM documents WHERE id = {}", document_id)),
        kept);
}

}  // namespace
}  // namespace recurring_test
