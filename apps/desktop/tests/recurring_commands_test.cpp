/*
 * Tests the commands that save, list, open, pause, delete and run recurring invoice profiles. Most
 * tests set up profiles through the fixture, let run generate the invoices that are due, and then
 * read the tables or the command replies. A second business with its own profile is added where a
 * test has to show that one business cannot reach another's data. The expected counts and dates
 * depend on the fixture's current date, so a start date cannot be changed without working them out
 * again.
 */
#include "recurring_fixture.hpp"

namespace recurring_test {
namespace {

// Adds a second business on demand rather than in SetUp, since its profile also falls due and
// would change the counts of tests that do not expect it.
class RecurringCommandsTest : public RecurringTest {
  protected:
    // A second business with its own customer and profile, which no call for
    // the first business may touch.
    void add_other_business() {
        other_ = add_business("USD");
        zed_ = add_customer(other_, "Zed", "USD");
        // The helper's profile is made for the first business, so the customer, currency and lines
        // are replaced before it is saved for the second.
        json theirs = profile("Theirs", "2025-03-01");
        theirs["customer_id"] = zed_;
        theirs["template"]["currency"] = "USD";
        theirs["template"]["lines"] = {line("1", "10.00")};
        theirs_ = save_profile(theirs, nullptr, other_);
    }

    json get(std::int64_t id) {
        return ok("get_recurring", {{"business_id", business_}, {"id", id}});
    }

    std::int64_t other_ = 0;
    std::int64_t zed_ = 0;
    std::int64_t theirs_ = 0;
};

TEST_F(RecurringCommandsTest, SavingCreatesThenUpdatesTheSameProfile) {
    const std::int64_t id = save_profile(profile("Hosting", "2025-01-31"));
    // Passing the id updates that row: the same id comes back and the table still holds one
    // profile.
    EXPECT_EQ(save_profile(profile("Renamed", "2025-01-31"), id), id);
    EXPECT_EQ(stored_profile(id)["name"], "Renamed");
    EXPECT_EQ(count("SELECT COUNT(*) FROM recurring_profiles"), 1);

    // Another business's profile, or one no business has, is not saved over.
    add_other_business();
    const json before = stored_profile(theirs_);
    // An id of another business and an id that does not exist get the same reply, so the caller
    // cannot tell them apart.
    for (std::int64_t other : {theirs_, std::int64_t{9999}}) {
        EXPECT_EQ(refused("save_recurring", {{"business_id", business_},
                                             {"id", other},
                                             {"input", profile("Mine", "2025-01-31")}}),
                  "not found");
    }
    // Comparing the whole row shows that the refused save changed none of its columns.
    EXPECT_EQ(stored_profile(theirs_), before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM recurring_profiles"), 2);
}

TEST_F(RecurringCommandsTest, TheInputsMissingMembersTakeTheirDefaults) {
    // Gives the members the save needs and one unknown name, which is ignored rather than refused.
    const std::int64_t id = save_profile({{"customer_id", customer_},
                                          {"name", "Bare"},
                                          {"frequency", "yearly"},
                                          {"start_date", "2025-01-01"},
                                          {"template", document()},
                                          {"comment", "ignored"}});
    const json row = stored_profile(id);
    EXPECT_EQ(row["interval"], 1);
    EXPECT_EQ(row["end_date"], nullptr);
    EXPECT_EQ(row["max_count"], nullptr);
    EXPECT_EQ(row["due_days"], 0);
    EXPECT_EQ(row["auto_send"], 0);
    EXPECT_EQ(row["mark_sent"], 0);
    // A profile saved without active is stored as paused, so callers that want it to run have to
    // say so.
    EXPECT_EQ(row["active"], 0);

    struct Case {
        const char* name;
        json input;
        std::string refusal;
    };
    // Starts the refusals that come from reading the input. The cases without it were read, then
    // turned down by a later check with its own message.
    const std::string arg = "invalid args `input` for command `save_recurring`: ";
    json four_letters = profile("X", "2025-01-01");
    four_letters["template"]["currency"] = "EURO";
    json no_currency = profile("X", "2025-01-01");
    no_currency["template"].erase("currency");
    // The first cases add one member at a time, so each shows the next check in line: name,
    // frequency, start date, lines, customer. A reading error comes before all of these, as the
    // input with only a fractional interval shows: it has no name, yet the interval is what gets
    // reported.
    const Case cases[] = {
        {"nothing at all", json::object(), "Give this recurring invoice a name"},
        {"no frequency", {{"name", "X"}}, "Choose a frequency"},
        {"no start date", {{"name", "X"}, {"frequency", "weekly"}}, "Enter the start date"},
        {"a blank start date",
         {{"name", "X"}, {"frequency", "weekly"}, {"start_date", "  "}},
         "Enter the start date"},
        {"no template",
         {{"name", "X"}, {"frequency", "weekly"}, {"start_date", "2025-01-01"}},
         "Add at least one line item"},
        {"no customer",
         {{"name", "X"},
          {"frequency", "weekly"},
          {"start_date", "2025-01-01"},
          {"template", document()}},
         "Choose a customer"},
        {"a template in no currency", four_letters, "Invalid currency"},
        {"a template without a currency", no_currency, "Invalid currency"},
        {"interval with a fraction",
         {{"interval", 1.5}},
         arg + "invalid type: floating point `1.5`, expected i64"},
        {"customer beyond i64",
         {{"customer_id", json::parse("9223372036854775808")}},
         arg + "invalid value: integer `9223372036854775808`, expected i64"},
        {"active as a number",
         {{"active", 1}},
         arg + "invalid type: integer `1`, expected a boolean"},
        {"due days as text",
         {{"due_days", "30"}},
         arg + "invalid type: string \"30\", expected i64"},
        {"template the document reader refuses",
         {{"template", {{"lines", 3}}}},
         arg + "invalid type: integer `3`, expected a sequence"},
        {"not an object", "weekly",
         arg + "invalid type: string \"weekly\", expected struct ProfileInput"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refused("save_recurring",
                          {{"business_id", business_}, {"id", nullptr}, {"input", c.input}}),
                  c.refusal);
    }
    // Only the profile saved at the start is there, so no refused input left a row behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM recurring_profiles"), 1);
}

TEST_F(RecurringCommandsTest, ListsTheBusinesssProfilesOnly) {
    add_other_business();
    const std::int64_t id = save_profile(profile("Hosting", "2025-02-10"));
    // The profile starting on 2025-02-10 is due then and on 2025-03-10, which makes two; the other
    // business's, starting on 2025-03-01, is due once.
    EXPECT_EQ(run(), 3u);  // two of ours, one of theirs
    const json list = ok("list_recurring", {{"business_id", business_}});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["id"], id);
    EXPECT_EQ(list[0]["customer_name"], "Ann");
    EXPECT_EQ(list[0]["generated_count"], 2);
    // With occurrences 0 and 1 generated, the next monthly one falls on 2025-04-10.
    EXPECT_EQ(list[0]["next_date"], "2025-04-10");
    EXPECT_EQ(list[0]["template"]["lines"][0]["unit_price"], "100.00");
}

TEST_F(RecurringCommandsTest, OpensAProfileWithItsNewestHundredRuns) {
    // Starts after the fixture's current date, so it never runs here and its next date is simply
    // its start date.
    const std::int64_t later = save_profile(profile("Later", "2025-03-20"));
    const json empty = get(later);
    EXPECT_EQ(empty["runs"], json::array());
    EXPECT_EQ(empty["next_date"], "2025-03-20");
    EXPECT_EQ(empty["customer_name"], "Ann");
    // The count belongs to the list reply; the opened profile gives the runs themselves instead.
    EXPECT_FALSE(empty.contains("generated_count"));

    // Going back 149 weeks from 2025-03-10 gives 150 occurrences, numbered 0 to 149, with the last
    // on 2025-03-10 itself.
    json weekly =
        profile("Weekly", tv_core::Date::parse("2025-03-10")->add_days(-7 * 149)->to_string());
    weekly["frequency"] = "weekly";
    const std::int64_t id = save_profile(weekly);
    EXPECT_EQ(run(), 150u);
    // Adds a failed run by hand as the 151st row, with an error and no document. The profile's own
    // row is not touched, so its next date stays 2025-03-17.
    exec(
        "INSERT INTO recurring_runs (profile_id, occurrence_index, occurrence_date, error) "
        "VALUES (?1, 150, '2025-03-17', 'Broken')",
        {id});
    const json opened = get(id);
    EXPECT_EQ(opened["next_date"], "2025-03-17");
    const json& runs = opened["runs"];
    // Of 151 runs the newest hundred are kept, newest first: 150 down to 51. The oldest 51 are
    // left out.
    ASSERT_EQ(runs.size(), 100u);
    EXPECT_EQ(runs[0]["occurrence_index"], 150);
    EXPECT_EQ(runs[0]["document_id"], nullptr);
    EXPECT_EQ(runs[0]["number"], nullptr);
    EXPECT_EQ(runs[0]["error"], "Broken");
    EXPECT_EQ(runs[1]["occurrence_index"], 149);
    // Numbering starts at 1 while occurrences start at 0, so occurrence 149 made the 150th
    // invoice.
    EXPECT_EQ(runs[1]["number"], "INV-0150");
    EXPECT_EQ(runs[1]["emailed"], 0);
    EXPECT_EQ(runs[99]["occurrence_index"], 51);
    // The json type sorts its keys, so the expected list is alphabetical. Comparing all of them
    // catches a column that is added to the reply as well as one that is lost.
    std::vector<std::string> keys;
    for (const auto& [key, value] : runs[1].items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"created_at", "document_id", "emailed", "error", "id",
                                              "number", "occurrence_date", "occurrence_index",
                                              "profile_id"}));

    add_other_business();
    for (std::int64_t missing : {theirs_, std::int64_t{9999}})
        EXPECT_EQ(refused("get_recurring", {{"business_id", business_}, {"id", missing}}),
                  "not found");
}

TEST_F(RecurringCommandsTest, PausesAndResumesOnlyTheBusinesssProfile) {
    add_other_business();
    const std::int64_t id = save_profile(profile("Hosting", "2025-01-10"));
    // Puts the profile one occurrence ahead, so that a pause or resume that reset its place would
    // be noticed.
    exec("UPDATE recurring_profiles SET next_index=1 WHERE id=?1", {id});
    // Pauses first and resumes second, because the profile starts out active and resuming it first
    // would change nothing.
    for (bool active : {false, true}) {
        EXPECT_EQ(ok("set_recurring_active",
                     {{"business_id", business_}, {"id", id}, {"active", active}}),
                  nullptr);
        EXPECT_EQ(stored_profile(id)["active"], active ? 1 : 0);
        EXPECT_EQ(stored_profile(id)["next_index"], 1);
    }
    for (std::int64_t other : {theirs_, std::int64_t{9999}})
        EXPECT_EQ(refused("set_recurring_active",
                          {{"business_id", business_}, {"id", other}, {"active", false}}),
                  "not found");
    // The refused calls asked for a pause, so a value of 1 shows that the other business's profile
    // was left running.
    EXPECT_EQ(stored_profile(theirs_)["active"], 1);
    EXPECT_EQ(
        refused("set_recurring_active", {{"business_id", business_}, {"id", id}, {"active", 1}}),
        "invalid args `active` for command `set_recurring_active`: invalid type: integer "
        "`1`, expected a boolean");
}

// Deletes a profile that has already made invoices. The profile and its runs must go, while the
// invoices stay with their number and status and lose only the link.
TEST_F(RecurringCommandsTest, DeletingKeepsTheInvoicesUnlinked) {
    add_other_business();
    const std::int64_t id = save_profile(profile("Hosting", "2025-02-10"));
    EXPECT_EQ(run(), 3u);
    // Taken before the delete, both to compare with later and because the invoices can no longer
    // be found through the profile afterwards.
    const auto before = invoices(id);
    ASSERT_EQ(before.size(), 2u);

    // Another business's profile id: its profile and its invoices' link stay.
    EXPECT_EQ(refused("delete_recurring", {{"business_id", business_}, {"id", theirs_}}),
              "not found");
    // The refusal alone would not show that nothing was cleared first, so the invoices, the runs
    // and the profile are each looked at.
    EXPECT_EQ(invoices(theirs_).size(), 1u);
    EXPECT_EQ(run_rows(theirs_).size(), 1u);
    EXPECT_FALSE(stored_profile(theirs_).is_null());

    EXPECT_EQ(ok("delete_recurring", {{"business_id", business_}, {"id", id}}), nullptr);
    EXPECT_TRUE(stored_profile(id).is_null());
    EXPECT_TRUE(run_rows(id).empty());
    EXPECT_TRUE(invoices(id).empty());
    // Looks each invoice up by its own id, since the link to the profile is now null.
    for (const auto& invoice : before) {
        const json now =
            rows("SELECT * FROM documents WHERE id=?1", {invoice["id"].get<std::int64_t>()})[0];
        EXPECT_EQ(now["recurring_profile_id"], nullptr);
        EXPECT_EQ(now["number"], invoice["number"]);
        EXPECT_EQ(now["status"], invoice["status"]);
    }
    EXPECT_EQ(refused("delete_recurring", {{"business_id", business_}, {"id", 9999}}), "not found");
}

TEST_F(RecurringCommandsTest, ACustomerOnlyAProfileUsesIsKept) {
    // Starts after the fixture's current date and is never run, so no invoice holds the customer,
    // only the profile does.
    const std::int64_t id = save_profile(profile("Hosting", "2025-04-01"));
    EXPECT_EQ(refused("delete_customer", {{"business_id", business_}, {"id", customer_}}),
              "This customer is used by a recurring invoice");
    EXPECT_EQ(count("SELECT COUNT(*) FROM customers WHERE id=?1", {customer_}), 1);
    // Once the profile is gone the same delete succeeds, which shows that the profile was the only
    // thing holding it back.
    ok("delete_recurring", {{"business_id", business_}, {"id", id}});
    ok("delete_customer", {{"business_id", business_}, {"id", customer_}});
    EXPECT_EQ(count("SELECT COUNT(*) FROM customers WHERE id=?1", {customer_}), 0);
}

TEST_F(RecurringCommandsTest, RunNowRepliesWithTheCountAndAnnouncesOnlyNewInvoices) {
    // The reply is read as text because the command answers with a bare number. The helper waits
    // for the reply, so the events can be looked at straight after it returns.
    auto run_now = [&] {
        auto reply = tv_test::dispatch_and_wait("run_recurring_now", json::object(), app_);
        EXPECT_TRUE(reply.handled);
        EXPECT_TRUE(reply.reply.ok) << reply.reply.text;
        return reply.reply.text;
    };
    // With no profiles there is nothing to make, and a count of zero must not raise an event.
    EXPECT_EQ(run_now(), "0");
    EXPECT_TRUE(app_->events().empty());
    add_other_business();  // every business, whichever the page shows
    save_profile(profile("Hosting", "2025-02-10"));
    // Two invoices for the first business and one for the other, the same dates as in the list
    // test.
    EXPECT_EQ(run_now(), "3");
    // Three new invoices raise one event for the whole run, not one each.
    EXPECT_EQ(app_->events().size(), 1u);

    // Renaming the table makes the query fail, so the error has to come back through the reply.
    // This comes last because no profile can be read after it.
    exec("ALTER TABLE recurring_profiles RENAME TO gone");
    auto failed = tv_test::dispatch_and_wait("run_recurring_now", json::object(), app_);
    EXPECT_FALSE(failed.reply.ok);
    EXPECT_EQ(failed.reply.text, "database error: no such table: recurring_profiles");
}

}  // namespace
}  // namespace recurring_test
