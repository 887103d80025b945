/*
 * Compares the replies of commands that write rows with the types declared for them. The fixture
 * fills a business so that the lists have something in them, then the main test calls each command
 * and walks its reply along the declared type. The walk is a pair of functions that call each
 * other: one splits a type into null, array and plain forms, the other checks a row's members. A
 * final pass over the command tables makes sure that no command with a declared row reply was left
 * out.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "docs_fixture.hpp"
#include "tv_app/commands/describe.hpp"
#include "tv_app/commands/page_rows.hpp"
#include "tv_app/commands/table.hpp"

// The page's types of the replies written as rows come from the schema and
// from what each read declares it adds. These hold each declaration to the
// reply itself: every member the read writes is declared, every declared
// member is written (an optional one only sometimes), and each value is of
// its declared type, nested rows included.
namespace {

using docs_test::DocsTest;
using nlohmann::json;

// Declared ahead because the two functions call each other: a row's member may be a list of
// further rows.
void expect_of_type(const json& value, std::string type, const std::string& where);

// Checks both ways: declared members must be written unless optional, and written members must be
// declared. The where text grows with each step down, as in get_document.lines[0].id, so a failure
// names its place.
void expect_row(const json& value, std::string_view name, const std::string& where) {
    const auto members = commands::page_row_members(name);
    ASSERT_TRUE(value.is_object()) << where << ": " << value.dump().substr(0, 200);
    // Such a record is still required to be an object; only its members go unchecked.
    if (!members)
        return;  // a record with a field list, held by its own tests
    // Gathers the names during the first pass, so that the second can spot a member that the
    // declaration lacks.
    std::set<std::string> declared;
    for (const auto& member : *members) {
        declared.insert(member.name);
        const auto found = value.find(member.name);
        if (found == value.end())
            EXPECT_TRUE(member.optional) << where << " lacks " << member.name;
        else
            expect_of_type(*found, member.type, where + "." + member.name);
    }
    for (const auto& [key, member] : value.items())
        EXPECT_TRUE(declared.contains(key))
            << where << " writes " << key << ", which " << name << " does not declare";
}

// Peels the type from the right. "ItemRow[] | null" passes at once for null; otherwise it becomes
// "ItemRow[]", and each element is then checked as "ItemRow". The type is taken by value because
// the suffix is cut off in place.
void expect_of_type(const json& value, std::string type, const std::string& where) {
    if (type.ends_with(" | null")) {
        if (value.is_null())
            return;
        type.resize(type.size() - std::string_view(" | null").size());
    }
    // Accepts anything, null included, so a member declared this way is checked for its presence
    // alone.
    if (type == "unknown")
        return;
    if (type == "number")
        EXPECT_TRUE(value.is_number()) << where << ": " << value;
    else if (type == "string")
        EXPECT_TRUE(value.is_string()) << where << ": " << value;
    else if (type == "boolean")
        EXPECT_TRUE(value.is_boolean()) << where << ": " << value;
    else if (type == "Record<string, unknown>")
        EXPECT_TRUE(value.is_object()) << where << ": " << value;
    else if (type.ends_with("[]")) {
        ASSERT_TRUE(value.is_array()) << where << ": " << value;
        // An empty array passes without looking at its element type, which is why the test below
        // also insists on rows.
        for (std::size_t i = 0; i < value.size(); ++i)
            expect_of_type(value[i], type.substr(0, type.size() - 2),
                           where + "[" + std::to_string(i) + "]");
    } else
        expect_row(value, type, where);
}

class PageRowsTest : public DocsTest {
  protected:
    // A business with a bit of everything: an item, a paid invoice with a
    // credit applied, a converted quote, an expense, a recurring profile with
    // a run, an e-mail logged and an archive in the backup folder.
    void SetUp() override {
        DocsTest::SetUp();
        // The steps below use ids made by the base SetUp, so they cannot go on if it failed.
        if (HasFatalFailure())
            return;
        ok("save_item", {{"business_id", business_},
                         {"input", {{"name", "Hour"}, {"unit_price", "80"}, {"tax_ids", {"1"}}}}});
        // The order matters from here on: the payment, the credit note and the applied credit all
        // need the id of this invoice.
        invoice_ = save_with_status(worked_example(), "sent");
        pay(invoice_, 1000);
        credit_note_ =
            ok("create_credit_note", {{"business_id", business_}, {"invoice_id", invoice_}})
                .get<std::int64_t>();
        ok("set_document_status",
           {{"business_id", business_}, {"id", credit_note_}, {"status", "sent"}});
        apply(credit_note_, invoice_, 500);
        quote_ = save_with_status(document("quote"), "sent");
        // Converting gives a new document with its own id, so the quote and its result can both be
        // opened later.
        converted_ =
            ok("convert_quote", {{"business_id", business_}, {"id", quote_}}).get<std::int64_t>();
        // Uses the first category the new business already has, so the expense row has a category
        // to refer to.
        const auto category = ok("list_expense_categories", {{"business_id", business_}})[0]["id"];
        ok("save_expense", {{"business_id", business_},
                            {"input",
                             {{"date", "2025-03-01"},
                              {"amount", 1200},
                              {"currency", "EUR"},
                              {"category_id", category}}}});
        profile_ = ok("save_recurring", {{"business_id", business_},
                                         {"input",
                                          {{"customer_id", customer_},
                                           {"name", "Hosting"},
                                           {"frequency", "monthly"},
                                           {"interval", 1},
                                           {"start_date", "2025-04-01"},
                                           {"active", true},
                                           {"template", document()}}}})
                       .get<std::int64_t>();
        // The run is inserted by hand and points at the invoice made above, so the profile has a
        // run to show without any invoice being generated.
        exec(
            "INSERT INTO recurring_runs (profile_id, occurrence_index, occurrence_date, "
            "document_id) VALUES (?1, 0, '2025-04-01', ?2)",
            {profile_, invoice_});
        exec(
            "INSERT INTO email_log (business_id, document_id, customer_id, kind, to_addr, "
            "subject, status) VALUES (?1, ?2, ?3, 'invoice', 'a@example.com', 'Invoice', 'sent')",
            {business_, invoice_, customer_});
        // The archive holds only the text "zip"; it is put in the folder before the config names
        // that folder.
        tv_test::write_file(outside() / "Tallyvane-backup-2025-03-10_120000.zip", "zip");
        ok("save_backup_config", {{"config", {{"folder", outside().string()}}}});
    }

    std::int64_t invoice_ = 0;
    std::int64_t credit_note_ = 0;
    std::int64_t quote_ = 0;
    std::int64_t converted_ = 0;
    std::int64_t profile_ = 0;
};

// Searches every module's table and gives null for an unknown name, which the caller has to check
// before using the row.
const commands::CommandRow* command_row(std::string_view name) {
    for (auto table : commands::module_tables())
        for (const auto& row : table)
            if (row.name == name)
                return &row;
    return nullptr;
}

// Works in three steps: the listed calls, then one report of each declared kind, then the check
// that nothing with a declared row reply was missed. The set of called names links the first two
// steps to the last.
TEST_F(PageRowsTest, EveryDeclaredReplyIsWhatTheCommandWrites) {
    const json business{{"business_id", business_}};
    // Works on a copy of the business arguments, so one call's extra members do not leak into the
    // next.
    const auto with = [&](json extra) {
        json args = business;
        args.update(extra);
        return args;
    };
    // The document command is called for an invoice, a credit note, a quote and a converted quote,
    // because all four must fit the same declared type, and optional members may be absent from
    // some of them.
    const std::vector<std::pair<std::string, json>> calls = {
        {"bootstrap", json::object()},
        {"get_business", business},
        {"list_taxes", business},
        {"list_items", business},
        {"list_customers", business},
        {"export_customers", business},
        {"get_customer", with({{"id", customer_}})},
        {"list_documents", with({{"filter", json::object()}})},
        {"get_document", with({{"id", invoice_}})},
        {"get_document", with({{"id", credit_note_}})},
        {"get_document", with({{"id", quote_}})},
        {"get_document", with({{"id", converted_}})},
        {"list_payments", business},
        {"list_expenses", business},
        {"list_expense_categories", business},
        {"list_recurring", business},
        {"get_recurring", with({{"id", profile_}})},
        {"email_log", business},
        {"get_backup_config", json::object()},
    };
    std::set<std::string> called;
    for (const auto& [name, args] : calls) {
        const auto* row = command_row(name);
        ASSERT_NE(row, nullptr) << name;
        const std::string type = commands::reply_type(*row);
        ASSERT_FALSE(type.empty()) << name << " names no reply type";
        const json reply = ok(name, args);
        // Without rows the type walk would have nothing to look at and would pass for any
        // declaration.
        if (type.ends_with("[]")) {
            EXPECT_FALSE(reply.empty()) << name << ": the fixture should give it rows";
        }
        expect_of_type(reply, type, name);
        called.insert(name);
    }
    // A report answers the reply its kind declares.
    const auto kinds = commands::page_row_members("ReportReplies");
    ASSERT_TRUE(kinds);
    // Here a member's name is the report kind and its type is that report's reply, so a newly
    // declared kind is tested without a change to this loop.
    for (const auto& kind : *kinds) {
        const json reply =
            ok("report", with({{"kind", kind.name}, {"from", "2025-01-01"}, {"to", "2025-12-31"}}));
        // Some reports answer with a bare list and others with an object that keeps its list under
        // rows; the emptiness check has to look at the list in either case.
        const json& rows = reply.is_object() ? reply["rows"] : reply;
        EXPECT_FALSE(rows.empty()) << kind.name << ": the fixture should give it rows";
        expect_of_type(reply, kind.type, "report " + kind.name);
    }
    // Reports are called outside the list above, so the name is added by hand.
    called.insert("report");
    // A command whose row names its rows is held here too.
    for (auto table : commands::module_tables())
        for (const auto& row : table)
            if (!row.reply.empty()) {
                // A new command that names its rows fails here until it gets a call in the list
                // above.
                EXPECT_TRUE(called.contains(std::string(row.name))) << row.name;
            }
}

// The page's row of a table is its columns, each with its declared type.
TEST(PageRows, ATablesRowIsItsColumns) {
    // Joins the members into one string, so a column that is missing, added, moved or given
    // another type shows up in a single comparison.
    const auto payment = commands::page_row_members("PaymentRow");
    ASSERT_TRUE(payment);
    std::string text;
    for (const auto& member : *payment)
        text += member.name + ": " + member.type + "; ";
    EXPECT_EQ(text,
              "id: number; business_id: number; document_id: number; date: string; amount: "
              "number; method: string | null; reference: string | null; notes: string | null; "
              "created_at: string; ");
    const auto map = commands::page_command_map();
    for (const std::string line : {
             "export interface ExpenseCategoryRow { id: number; business_id: number; name: "
             "string; }\n",
             "export interface ItemRow { id: number; business_id: number; name: string; "
             "description: string | null; sku: string | null; unit: string | null; "
             "unit_price: string; tax_ids: string[]; created_at: string; archived_at: string | "
             "null; }\n",
             "export type LinkedDocument = Pick<DocumentRow, \"id\" | \"kind\" | \"number\">;\n",
             "export interface CreditRow extends CreditApplicationRow { credit_note_number: "
             "string; invoice_number: string; }\n",
             "  get_document: DocumentView;\n",
             "  list_items: ItemRow[];\n",
         })
        EXPECT_NE(map.find(line), std::string::npos) << line;
    // An unknown name gives no value rather than an empty list, which lets the row check tell the
    // two apart.
    EXPECT_FALSE(commands::page_row_members("NoSuchRow"));
}

}  // namespace
