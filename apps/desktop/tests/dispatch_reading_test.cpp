/*
 * Fills the books with one of most things, asks each reading command once with nothing else
 * running, and keeps the replies. It then starts a customer import, holds it part-way and asks the
 * same questions again, expecting the same text. The order matters: the first round has to be
 * finished before the import starts, and the import may be released only after the second. The set
 * of commands asked is checked against the command tables, so a newly marked command cannot be
 * left out.
 */
#include <set>
#include <string>
#include <vector>

#include "import_hold.hpp"
#include "recurring_fixture.hpp"
#include "tv_app/commands/table.hpp"

// The commands marked as reading change nothing stored: while an import is
// held part-way, each is answered from a connection that cannot write, with
// the very reply it gives with nothing else running.
namespace recurring_test {
namespace {

using tv_test::write_file;

// A host whose desktop opens succeed, so the commands that open something
// run to their end.
class OpeningHandle final : public AppHandle {
  public:
    // Shares ownership of the state, so the state lives at least as long as the handle.
    explicit OpeningHandle(std::shared_ptr<state::AppState> state) : state_(std::move(state)) {}
    std::shared_ptr<state::AppState> app_state() const override { return state_; }
    // Events are dropped; replies do not come this way.
    void emit(std::string_view, const json&) override {}
    // An empty `expected<void, ...>` means success. Nothing is opened on the machine that runs the
    // test.
    std::expected<void, std::string> open_with_default(const std::string&) override { return {}; }
    std::expected<void, std::string> reveal(const std::filesystem::path&) override { return {}; }

  private:
    std::shared_ptr<state::AppState> state_;
};

class DispatchReading : public RecurringTest {
  protected:
    // Built at the first call from the `state_` of that moment and then kept, so the calls of both
    // rounds get the same handle.
    std::shared_ptr<AppHandle> host() override {
        if (!opening_)
            opening_ = std::make_shared<OpeningHandle>(state_);
        return opening_;
    }
    std::shared_ptr<AppHandle> opening_;
};

TEST_F(DispatchReading, EveryReadingCommandAnswersTheSameFromTheBooksWhileAnImportWrites) {
    const std::int64_t b = business_;
    // The invoice is sent and part paid, which gives the payment, statement, email and dashboard
    // commands something to report. Empty replies would match too easily.
    const std::int64_t invoice = save_with_status(document(), "sent");
    pay(invoice, 1000);
    ok("save_item",
       {{"business_id", b}, {"id", nullptr}, {"input", {{"name", "Hours"}, {"unit_price", "5"}}}});
    // The receipt has to exist as a file before the expense is saved, because `receipt_source`
    // names it by path.
    write_file(outside() / "receipt.pdf", "%PDF");
    ok("save_expense", {{"business_id", b},
                        {"id", nullptr},
                        {"input", {{"date", "2025-03-01"}, {"amount", 1000}, {"currency", "EUR"}}},
                        {"receipt_source", (outside() / "receipt.pdf").string()}});
    // The path as stored, not the source path: `read_file_data_url` and `open_receipt` take it as
    // their `rel_path`. The first row will do, as one expense was saved.
    const std::string receipt =
        rows("SELECT receipt_path FROM expenses")[0]["receipt_path"].get<std::string>();
    const std::int64_t profile_id = save_profile(profile("Monthly", "2025-04-01"));
    write_file(outside() / "names.csv", "name\nAnn\n");
    // Shared by the three statement commands, so they speak of the same customer and the same
    // year.
    const json period = {{"customer_id", customer_}, {"from", "2025-01-01"}, {"to", "2025-12-31"}};

    struct Case {
        const char* name;
        json args;
    };
    // The arguments must be ones the command accepts, since the first round expects success. A
    // name may appear once only: it is also the key under which the second round waits for its
    // reply.
    const Case cases[] = {
        {"bootstrap", json::object()},
        {"get_business", {{"business_id", b}}},
        {"get_settings", {{"business_id", b}}},
        {"preview_number", {{"pattern", "INV-{####}"}}},
        {"read_file_data_url", {{"rel_path", receipt}}},
        {"read_text_file", {{"path", (outside() / "names.csv").string()}}},
        {"list_taxes", {{"business_id", b}, {"include_archived", true}}},
        {"list_items", {{"business_id", b}, {"search", nullptr}, {"include_archived", nullptr}}},
        {"list_customers", {{"business_id", b}, {"search", nullptr}, {"archived", nullptr}}},
        {"export_customers", {{"business_id", b}}},
        {"get_customer", {{"business_id", b}, {"id", customer_}}},
        {"import_customers_preview", {{"business_id", b}, {"rows", {{{"name", "Ann"}}}}}},
        {"list_documents", {{"business_id", b}, {"filter", json::object()}}},
        {"get_document", {{"business_id", b}, {"id", invoice}}},
        {"document_defaults",
         {{"business_id", b}, {"kind", "invoice"}, {"customer_id", customer_}}},
        {"calc_document", {{"business_id", b}, {"input", worked_example()}}},
        {"list_payments", {{"business_id", b}, {"from", nullptr}, {"to", nullptr}}},
        {"list_expenses", {{"business_id", b}, {"search", nullptr}}},
        {"open_receipt", {{"rel_path", receipt}}},
        {"list_expense_categories", {{"business_id", b}}},
        {"list_recurring", {{"business_id", b}}},
        {"get_recurring", {{"business_id", b}, {"id", profile_id}}},
        {"suggested_pdf_name", {{"business_id", b}, {"id", invoice}}},
        {"statement_data", {{"business_id", b}, {"args", period}}},
        {"suggested_statement_name", {{"business_id", b}, {"args", period}}},
        {"get_smtp", {{"business_id", b}}},
        {"compose_document_email", {{"business_id", b}, {"id", invoice}, {"reminder", true}}},
        {"compose_statement_email", {{"business_id", b}, {"args", period}}},
        {"email_log", {{"business_id", b}}},
        {"dashboard", {{"business_id", b}, {"currency", nullptr}}},
        {"report",
         {{"business_id", b},
          {"kind", "profit_loss"},
          {"from", "2025-01-01"},
          {"to", "2025-12-31"}}},
        {"get_backup_config", json::object()},
        {"open_url", {{"url", "https://example.org"}}},
        {"reveal_path", {{"path", outside().string()}}},
        {"open_data_folder", json::object()},
        {"reference_data", json::object()},
    };

    // Every command marked as reading is here, and only those.
    std::set<std::string> marked;
    // Collected from the tables at run time, so the check follows the marks and not a second list
    // kept by hand.
    for (auto table : commands::module_tables())
        for (const auto& row : table)
            if (row.runs == commands::Runs::reading)
                marked.emplace(row.name);
    std::set<std::string> listed;
    for (const Case& c : cases)
        listed.emplace(c.name);
    // Comparing the sets works both ways: it fails for a marked command without a case, and for a
    // case whose command is not marked as reading.
    EXPECT_EQ(listed, marked);

    // `alone[i]` belongs to `cases[i]`; the second round relies on the two having the same order.
    std::vector<commands::Reply> alone;
    for (const Case& c : cases) {
        alone.push_back(call(c.name, c.args));
        EXPECT_TRUE(alone.back().ok) << c.name << ": " << alone.back().text;
    }

    tv_test::Replies replies;
    tv_test::ImportHold hold(state_->db);
    // Sent without waiting, as the reply can only come after `hold.release()` further down.
    replies.send("import", "import_customers_commit",
                 {{"business_id", b}, {"rows", {{{"name", "Bea"}}, {{"name", "Hold"}}}}}, host());
    // Without this the import might not have started yet, and the second round would prove
    // nothing.
    ASSERT_TRUE(hold.reached());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        replies.send(cases[i].name, cases[i].name, cases[i].args, host());
        // Waits for each reply before sending the next command, so a command that gets stuck is
        // the one named in the trace.
        const auto during = replies.wait(cases[i].name);
        ASSERT_TRUE(during) << "no reply while the import is held";
        EXPECT_EQ(during->ok, alone[i].ok);
        // A customer from the unfinished import showing up in `list_customers` or
        // `export_customers` would change the text and fail here.
        EXPECT_EQ(during->text, alone[i].text);
    }
    // Still unanswered after the last command, so the whole second round ran while the import was
    // held.
    EXPECT_FALSE(replies.answered("import"));
    hold.release();
    const auto imported = replies.wait("import");
    ASSERT_TRUE(imported);
    // The reads must not have spoiled the import either: once released, it has to finish with
    // success.
    EXPECT_TRUE(imported->ok) << imported->text;
}

}  // namespace
}  // namespace recurring_test
