/*
 * Checks how due occurrences of recurring profiles become invoices, with today held at 10 March
 * 2025. A test saves a profile, may alter its stored row with SQL, calls run(), which returns the
 * number of invoices issued, and then reads back the invoices, the run rows, the profile and the
 * emitted events. Two records decide what a run does: next_index on the profile says where to go
 * on, and the rows in recurring_runs say which dates are already issued. Many expected counts
 * follow from the start date and the fixed today, so changing either means working them out again.
 */
#include <limits>
#include <thread>

#include "tv_db/documents.hpp"
#include "tv_db/recurring.hpp"

#include "recurring_fixture.hpp"

namespace recurring_test {
namespace {

using tv_core::Date;
using tv_core::FixedToday;
using tv_core::RecurringFrequency;

// Tests compare this with the whole event list, so a match also proves that exactly one event was
// emitted.
const std::vector<tv_test::TestHandle::Event> DATA_CHANGED = {{"data-changed", "recurring"}};

// The fixture's today less whole weeks.
std::string weeks_before_today(int weeks) {
    // The literal is a valid date, so the parsed value is dereferenced unchecked. One week gives
    // 2025-03-03.
    return Date::parse("2025-03-10")->add_days(-7 * weeks)->to_string();
}

// Covers three ways to have nothing to do: no profile at all, a paused one long due, and an active
// one that starts the day after today.
TEST_F(RecurringTest, NothingActiveOrDueWritesNothingAndSaysNothing) {
    EXPECT_EQ(run(), 0u);
    json paused = profile("Paused", "2025-01-01");
    paused["active"] = false;
    save_profile(paused);
    const std::int64_t later = save_profile(profile("Later", "2025-03-11"));
    // Taken after both saves, so a difference below could come only from the run.
    const std::string before = snapshot();
    EXPECT_EQ(run(), 0u);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM recurring_runs"), 0);
    EXPECT_EQ(stored_profile(later)["last_run_at"], nullptr);
    EXPECT_TRUE(app_->events().empty());
}

// A start on 31 January gives 31 January and 28 February by 10 March, hence two invoices.
TEST_F(RecurringTest, IssuesEachDueOccurrenceWithItsOwnDates) {
    const std::int64_t id = save_profile(profile("Hosting", "2025-01-31"));
    EXPECT_EQ(run(), 2u);
    // Counted from the start, so the month's end does not drift; 31 March is
    // after today and waits.
    expect_issued_once(id, {"2025-01-31", "2025-02-28"}, 2);
    // Both occurrences are behind the profile's place now, so a second run on the same day finds
    // nothing due.
    EXPECT_EQ(run(), 0u);
}

// The template carries its own kind, number, dates and status, and none of them may reach the
// invoice: those come from the occurrence and the profile. Reference, notes, language and lines
// are taken over as they stand.
TEST_F(RecurringTest, TheInvoiceIsTheTemplateWithTheOccurrencesDatesAndStatus) {
    json input = profile("Hosting", "2025-02-10");
    input["template"]["kind"] = "quote";
    input["template"]["number"] = "FIXED-1";
    input["template"]["issue_date"] = "2020-01-01";
    input["template"]["due_date"] = "2020-01-02";
    input["template"]["valid_until"] = "2020-01-03";
    input["template"]["status"] = "void";
    input["template"]["reference"] = "PO 7";
    input["template"]["notes"] = "Thanks";
    input["template"]["language"] = "de";
    const std::int64_t id = save_profile(input);
    // Starting on 10 February, the occurrences are 10 February and 10 March; one that falls on
    // today itself counts as due.
    EXPECT_EQ(run(), 2u);
    const auto issued = invoices(id);
    ASSERT_EQ(issued.size(), 2u);
    for (const auto& invoice : issued) {
        EXPECT_EQ(invoice["kind"], "invoice");
        EXPECT_EQ(invoice["customer_id"], customer_);
        EXPECT_EQ(invoice["status"], "sent");
        EXPECT_NE(invoice["sent_at"], nullptr);
        EXPECT_EQ(invoice["valid_until"], nullptr);
        EXPECT_EQ(invoice["reference"], "PO 7");
        EXPECT_EQ(invoice["notes"], "Thanks");
        EXPECT_EQ(invoice["language"], "de");
        EXPECT_EQ(invoice["total"], 12000);
        EXPECT_EQ(invoice["recurring_profile_id"], id);
    }
    EXPECT_EQ(issued[0]["issue_date"], "2025-02-10");
    // The issue date plus the profile's 14 days, not the template's 2020 date.
    EXPECT_EQ(issued[0]["due_date"], "2025-02-24");
    EXPECT_EQ(issued[1]["issue_date"], "2025-03-10");
    // Numbers come from the business's sequence, and the template's FIXED-1 is dropped.
    EXPECT_EQ(issued[0]["number"], "INV-0001");
    EXPECT_EQ(issued[1]["number"], "INV-0002");

    const auto activity = rows(
        "SELECT entity, entity_id, action, detail FROM activity_log WHERE "
        "action='generated_recurring' ORDER BY id");
    ASSERT_EQ(activity.size(), 2u);
    EXPECT_EQ(activity[0], json({{"action", "generated_recurring"},
                                 {"detail", "Hosting"},
                                 {"entity", "invoice"},
                                 {"entity_id", issued[0]["id"]}}));
    EXPECT_NE(stored_profile(id)["last_run_at"], nullptr);
}

// Each case saves a valid profile and, where due_days is not null, overwrites the stored value
// with SQL to get one that the save would not have written. Negative days count backwards (10
// March less 5 is 5 March), text that is no integer falls back to 30 days (9 April), and a number
// too large for the calendar leaves the due date on the issue date.
TEST_F(RecurringTest, StatusAndDueDateFollowTheProfile) {
    struct Case {
        const char* name;
        bool mark_sent;
        json due_days;  // a value stored directly; null keeps the saved one
        std::int64_t saved_due_days;
        const char* status;
        const char* due_date;
    };
    const Case cases[] = {
        {"sent with 14 days", true, nullptr, 14, "sent", "2025-03-24"},
        {"draft", false, nullptr, 14, "draft", "2025-03-24"},
        {"no days", true, nullptr, 0, "sent", "2025-03-10"},
        {"negative days stored before they were refused", true, "-5", 14, "sent", "2025-03-05"},
        {"days that are not an integer", true, "soon", 14, "sent", "2025-04-09"},
        // Stored before they were bounded.
        {"days beyond the calendar", true, "9223372036854775807", 14, "sent", "2025-03-10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json input = profile(c.name, "2025-03-10");
        input["mark_sent"] = c.mark_sent;
        input["due_days"] = c.saved_due_days;
        const std::int64_t id = save_profile(input);
        if (!c.due_days.is_null())
            exec("UPDATE recurring_profiles SET due_days=?2 WHERE id=?1",
                 {id, c.due_days.get<std::string>()});
        // The start is today, so one occurrence is due. Profiles of earlier cases stay in the
        // database but have nothing more due before 10 April, so the count is this case's alone.
        EXPECT_EQ(run(), 1u);
        const auto issued = invoices(id);
        ASSERT_EQ(issued.size(), 1u);
        EXPECT_EQ(issued[0]["status"], c.status);
        EXPECT_EQ(issued[0]["due_date"], c.due_date);
        // A draft has no sending time; an invoice issued as sent has one.
        EXPECT_EQ(issued[0]["sent_at"].is_null(), !c.mark_sent);
    }
}

// One run walks at most 1001 occurrences of this profile. With 1500 due, the first run issues
// 1001, the second the remaining 499 and the third none.
TEST_F(RecurringTest, AProfileFarBehindCatchesUpOverSeveralRuns) {
    const std::string first = weeks_before_today(1499);
    json input = profile("Weekly", first);
    input["frequency"] = "weekly";
    const std::int64_t id = save_profile(input);
    // Both indexes are included: 0 to 1499 gives 1500 dates, and the last must be today for the
    // counts below to hold.
    const auto all = schedule_dates(RecurringFrequency::weekly, first, 0, 1499);
    ASSERT_EQ(all.back(), "2025-03-10");

    EXPECT_EQ(run(), 1001u);
    expect_issued_once(id, std::vector(all.begin(), all.begin() + 1001), 1001);
    EXPECT_EQ(run(), 499u);
    expect_issued_once(id, all, 1500);
    EXPECT_EQ(run(), 0u);
    expect_numbers_without_gap();
    // The first two runs announced their invoices; the third issued none and added no event.
    EXPECT_EQ(app_->events().size(), 2u);
}

// A changed schedule puts next_index back to 0, and the new dates are then measured against the
// latest date already issued. Those on or before it are passed over even where no invoice has that
// very date, so moving the start back does not bill the past again.
TEST_F(RecurringTest, MovingTheStartBackSkipsWhatWasIssued) {
    const std::int64_t id = save_profile(profile("Hosting", "2025-01-20"));
    EXPECT_EQ(run(), 2u);
    json moved = profile("Hosting", "2024-12-05");
    moved["frequency"] = "weekly";
    save_profile(moved, id);
    EXPECT_EQ(stored_profile(id)["next_index"], 0);

    // 5 December to 20 February are on or before the latest issued date.
    const auto weekly = schedule_dates(RecurringFrequency::weekly, "2024-12-05", 0, 13);
    EXPECT_EQ(weekly[11], "2025-02-20");
    EXPECT_EQ(weekly[13], "2025-03-06");
    // Indexes 0 to 11 are skipped; 27 February and 6 March, at 12 and 13, are issued.
    EXPECT_EQ(run(), 2u);
    EXPECT_EQ(issue_dates(id),
              (std::vector<std::string>{"2025-01-20", "2025-02-20", "2025-02-27", "2025-03-06"}));
    EXPECT_EQ(stored_profile(id)["next_index"], 14);
    // Two rows from each run: the twelve skipped dates leave none.
    EXPECT_EQ(run_rows(id).size(), 4u);
    expect_numbers_without_gap();
}

// Skipped occurrences use up the run's limit of 1001 just as issued ones do, so a long walk over
// old dates is also spread over several runs.
TEST_F(RecurringTest, AResetWalksTheOldOccurrencesAsSkipsWithinTheRunsLimit) {
    const std::string first = weeks_before_today(1199);
    json input = profile("Weekly", first);
    input["frequency"] = "weekly";
    // Stops the first run at 300 invoices although 1200 weeks are due, which leaves issued dates
    // to skip later.
    input["max_count"] = 300;
    const std::int64_t id = save_profile(input);
    EXPECT_EQ(run(), 300u);
    EXPECT_EQ(stored_profile(id)["next_index"], 300);

    // The same day written with blanks around it is a new start date text.
    input["start_date"] = " " + first + " ";
    input["max_count"] = nullptr;
    save_profile(input, id);
    // The counts below depend on this reset. From index 300 the remaining 900 would fit in one
    // run, and no skip would be tested.
    ASSERT_EQ(stored_profile(id)["next_index"], 0);

    const auto all = schedule_dates(RecurringFrequency::weekly, first, 0, 1199);
    EXPECT_EQ(run(), 701u);  // 300 skips and 701 invoices: 1001 entries
    expect_issued_once(id, std::vector(all.begin(), all.begin() + 1001), 1001);
    // 1200 occurrences less the 1001 already walked.
    EXPECT_EQ(run(), 199u);
    expect_issued_once(id, all, 1200);
    expect_numbers_without_gap();
}

// A failed occurrence holds its profile at that date: next_index stays, later dates wait, and each
// run tries it again on the same run row. Other profiles go on unaffected. The test takes one
// profile through a first failure, a different failure and then success.
TEST_F(RecurringTest, AFailedOccurrenceIsRecordedAndRetried) {
    const std::int64_t failing = save_profile(profile("Failing", "2025-01-10"));
    const std::int64_t fine = save_profile(profile("Fine", "2025-02-10"));
    // A customer the business does not have.
    exec(
        "UPDATE recurring_profiles SET template=json_set(template, '$.customer_id', 999) "
        "WHERE id=?1",
        {failing});

    // Both invoices belong to Fine, for 10 February and 10 March.
    EXPECT_EQ(run(), 2u);
    EXPECT_TRUE(invoices(failing).empty());
    EXPECT_EQ(invoices(fine).size(), 2u);
    auto failed = run_rows(failing);
    ASSERT_EQ(failed.size(), 1u);  // the later occurrences were not tried
    EXPECT_EQ(failed[0]["occurrence_date"], "2025-01-10");
    EXPECT_EQ(failed[0]["occurrence_index"], 0);
    EXPECT_EQ(failed[0]["document_id"], nullptr);
    // Copied out because failed is filled again after the second run.
    const std::string first_error = failed[0]["error"];
    EXPECT_EQ(first_error, "Choose a customer");
    EXPECT_EQ(stored_profile(failing)["next_index"], 0);
    EXPECT_EQ(stored_profile(failing)["last_run_at"], nullptr);

    // Failing again, differently: the first text stays.
    exec(
        "UPDATE recurring_profiles SET template=json_set(template, '$.customer_id', ?2, "
        "'$.lines[0].quantity', '79228162514264337593543950335', '$.lines[0].unit_price', "
        "'1000') WHERE id=?1",
        {failing, customer_});
    {
        // The second failure has a text of its own.
        auto conn = state_->db.lock();
        auto profile = tv_db::recurring::read_due_profile(
            tv_db::query_one_json(*conn, "SELECT * FROM recurring_profiles WHERE id=?1", {failing})
                .value());
        ASSERT_TRUE(profile);
        auto tx = tv_db::Transaction::begin(*conn);
        ASSERT_TRUE(tx);
        EXPECT_EQ(tv_db::documents::save(*tx, business_, std::nullopt, profile->invoice_template)
                      .error()
                      .text(),
                  "Amount is too large");
    }
    EXPECT_EQ(run(), 0u);
    failed = run_rows(failing);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0]["error"], first_error);

    // Mended: the same row gets its invoice and loses its error.
    const json row_id = failed[0]["id"];
    exec(
        "UPDATE recurring_profiles SET template=json_set(template, '$.lines[0].quantity', '1', "
        "'$.lines[0].unit_price', '100.00') WHERE id=?1",
        {failing});
    // January, February and March are all issued at once, since the failures never moved the
    // profile on.
    EXPECT_EQ(run(), 3u);
    expect_issued_once(failing, {"2025-01-10", "2025-02-10", "2025-03-10"}, 3);
    EXPECT_EQ(run_rows(failing)[0]["id"], row_id);
    expect_numbers_without_gap();
}

// A profile that cannot be read at all, through an unknown frequency or a broken template, leaves
// no run row, unlike an occurrence that fails. The damage is done with SQL after a valid save.
TEST_F(RecurringTest, UnreadableProfilesAreSkippedSilently) {
    const std::int64_t daily = save_profile(profile("Daily", "2025-03-01"));
    const std::int64_t broken = save_profile(profile("Broken", "2025-03-01"));
    const std::int64_t fine = save_profile(profile("Fine", "2025-03-01"));
    exec("UPDATE recurring_profiles SET frequency='daily' WHERE id=?1", {daily});
    exec("UPDATE recurring_profiles SET template='{not json' WHERE id=?1", {broken});
    // Only Fine's occurrence on 1 March.
    EXPECT_EQ(run(), 1u);
    EXPECT_TRUE(run_rows(daily).empty());
    EXPECT_TRUE(run_rows(broken).empty());
    EXPECT_EQ(invoices(fine).size(), 1u);
}

// Pausing delays occurrences without dropping them. The run during the pause records nothing, so
// after resuming all four dates from December to March are still due.
TEST_F(RecurringTest, APausedProfileIssuesWhatFellDueOnceResumed) {
    const std::int64_t id = save_profile(profile("Hosting", "2024-12-10"));
    ok("set_recurring_active", {{"business_id", business_}, {"id", id}, {"active", false}});
    EXPECT_EQ(run(), 0u);
    EXPECT_TRUE(run_rows(id).empty());
    ok("set_recurring_active", {{"business_id", business_}, {"id", id}, {"active", true}});
    EXPECT_EQ(run(), 4u);
    expect_issued_once(id, {"2024-12-10", "2025-01-10", "2025-02-10", "2025-03-10"}, 4);
}

// One run covers all businesses, and archiving a business does not stop its profiles.
TEST_F(RecurringTest, ProfilesOfEveryBusinessAreIssuedArchivedOnesToo) {
    const std::int64_t other = add_business("USD");
    const std::int64_t bob = add_customer(other, "Bob", "USD");
    json theirs = profile("Theirs", "2025-03-01");
    theirs["customer_id"] = bob;
    theirs["template"]["currency"] = "USD";
    theirs["template"]["lines"] = {line("1", "10.00")};
    // A null id creates a new profile; passing an id, as other tests do, updates that one.
    const std::int64_t theirs_id = save_profile(theirs, nullptr, other);
    const std::int64_t mine = save_profile(profile("Mine", "2025-03-01"));
    exec("UPDATE businesses SET archived_at=datetime('now') WHERE id=?1", {other});
    EXPECT_EQ(run(), 2u);
    EXPECT_EQ(invoices(theirs_id)[0]["business_id"], other);
    EXPECT_EQ(invoices(theirs_id)[0]["number"], "INV-0001");
    EXPECT_EQ(invoices(mine)[0]["business_id"], business_);
}

// The run has two phases: every profile's invoices are issued first, then those of profiles with
// auto_send are composed and delivered. Sending has two occurrences due and Quiet three, which
// makes the five counted here.
TEST_F(RecurringTest, EmailsTheNewInvoicesOfProfilesThatAskAfterIssuingAll) {
    json sending = profile("Sending", "2025-02-10");
    sending["auto_send"] = true;
    // Issues the invoices as drafts, so the status check at the end can tell whether the engine
    // itself marked them sent.
    sending["mark_sent"] = false;
    const std::int64_t sending_id = save_profile(sending);
    const std::int64_t quiet = save_profile(profile("Quiet", "2025-01-10"));

    FakeEmail email;
    email.draft = {{"attachment", "x.pdf"},
                   {"to", "ann@example.com"},
                   {"cc", "bo@example.com"},
                   {"subject", "Invoice"},
                   {"body", 7}};
    EXPECT_EQ(run(email), 5u);
    // Composing starts only once every profile is through.
    EXPECT_EQ(email.invoices_at_first_compose, 5);
    const auto sent_invoices = invoices(sending_id);
    ASSERT_EQ(email.delivered.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& d = email.delivered[i];
        EXPECT_EQ(d.business_id, business_);
        EXPECT_EQ(d.document_id, sent_invoices[i]["id"]);
        EXPECT_EQ(d.email.to, "ann@example.com");
        EXPECT_EQ(d.email.cc, "bo@example.com");
        EXPECT_EQ(d.email.subject, "Invoice");
        // The composed draft holds the number 7 as its body; a value that is not a string arrives
        // as empty text and does not stop the delivery.
        EXPECT_EQ(d.email.body, "");
        // Delivery runs on the thread that called run(), not on one of its own.
        EXPECT_EQ(d.thread, std::this_thread::get_id());
    }
    for (const auto& r : run_rows(sending_id)) {
        EXPECT_EQ(r["emailed"], 1);
        EXPECT_EQ(r["error"], nullptr);
    }
    for (const auto& r : run_rows(quiet))
        EXPECT_EQ(r["emailed"], 0);
    // The engine leaves the invoice as issued; delivery alone marks it sent.
    EXPECT_EQ(sent_invoices[0]["status"], "draft");
    EXPECT_EQ(app_->events(), DATA_CHANGED);
}

// An e-mail that fails, in composing or in delivery, does not undo the invoice: the run still
// counts it, and the row keeps both the document and the error. A failure in composing means that
// delivery is not tried.
TEST_F(RecurringTest, AnEmailFailureStaysOnItsRunRow) {
    json sending = profile("Sending", "2025-03-10");
    sending["auto_send"] = true;
    const std::int64_t id = save_profile(sending);
    struct Case {
        const char* name;
        std::optional<AppError> compose_error;
        std::optional<AppError> deliver_error;
        std::size_t deliveries;
        const char* error;
    };
    const Case cases[] = {
        {"delivery", std::nullopt,
         AppError(AppError::Mail{AppError::MailKind::Sending, "535 Authentication failed"}), 1,
         "Could not send email: 535 Authentication failed"},
        {"composing", AppError(tv_db::DbError::not_found()), std::nullopt, 0, "not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes 10 March due again for the next case. Both statements are needed: with the row
        // left in place the date would be skipped as issued. The earlier invoice stays, which is
        // why the count is compared with the one taken before.
        exec("DELETE FROM recurring_runs");
        exec("UPDATE recurring_profiles SET next_index=0");
        FakeEmail email;
        email.compose_error = c.compose_error;
        email.deliver_error = c.deliver_error;
        const std::size_t before = invoices(id).size();
        EXPECT_EQ(run(email), 1u);
        EXPECT_EQ(email.delivered.size(), c.deliveries);
        const auto r = run_rows(id);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_NE(r[0]["document_id"], nullptr);
        EXPECT_EQ(r[0]["emailed"], 0);
        EXPECT_EQ(r[0]["error"], c.error);
        EXPECT_EQ(invoices(id).size(), before + 1);
    }
}

TEST_F(RecurringTest, WithoutMailSettingsTheRunRowSaysSo) {
    json sending = profile("Sending", "2025-03-10");
    sending["auto_send"] = true;
    const std::int64_t id = save_profile(sending);
    // Goes through the real command and not FakeEmail, so the missing mail settings are met where
    // a user would meet them. The command still succeeds and replies with the one invoice issued.
    const auto reply = tv_test::dispatch_and_wait("run_recurring_now", json::object(), app_);
    ASSERT_TRUE(reply.reply.ok) << reply.reply.text;
    EXPECT_EQ(reply.reply.text, "1");
    const auto r = run_rows(id);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]["emailed"], 0);
    EXPECT_EQ(r[0]["error"],
              "Email isn't set up yet. Go to Settings → Email to connect your mail account.");
    EXPECT_EQ(app_->events(), DATA_CHANGED);
}

// The event and last_run_at both depend on an invoice having been issued, while next_index moves
// on for skips too.
TEST_F(RecurringTest, AnnouncesOnlyARunThatIssuedSomething) {
    const std::int64_t id = save_profile(profile("Hosting", "2025-03-10"));
    EXPECT_EQ(run(), 1u);
    EXPECT_EQ(app_->events(), DATA_CHANGED);
    // A run that only skips issued nothing new, and skipping is no issuing.
    exec("UPDATE recurring_profiles SET next_index=0, last_run_at='before' WHERE id=?1", {id});
    // The run row for 10 March still exists, so the occurrence is skipped and only the profile's
    // place changes.
    EXPECT_EQ(run(), 0u);
    EXPECT_EQ(app_->events(), DATA_CHANGED);
    EXPECT_EQ(stored_profile(id)["next_index"], 1);
    EXPECT_EQ(stored_profile(id)["last_run_at"], "before");
}

// Failing to read the list of profiles is an error of the whole run, unlike one unreadable
// profile, which is passed over.
TEST_F(RecurringTest, AnUnreadableProfileListFailsTheRun) {
    save_profile(profile("Hosting", "2025-03-10"));
    exec("ALTER TABLE recurring_profiles RENAME TO recurring_profiles_old");
    FakeEmail email;
    // Called directly because the test needs the error result itself.
    auto result = services::run_due_recurring(*app_, email.operations());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().display(), "database error: no such table: recurring_profiles");
    EXPECT_EQ(count("SELECT COUNT(*) FROM documents"), 0);
    EXPECT_TRUE(app_->events().empty());
}

// Two threads run the engine over the same profiles. How they share the work depends on timing, so
// only the sum of their counts is checked, together with each date being issued once and the
// numbers having no gap.
TEST_F(RecurringTest, TwoRunsAtOnceIssueEachOccurrenceOnce) {
    std::vector<std::int64_t> ids;
    std::vector<std::vector<std::string>> dates;
    for (const char* start : {"2008-01-31", "2010-06-15", "2012-02-29"}) {
        ids.push_back(save_profile(profile(start, start)));
        std::vector<std::string> due;
        // Index 300 lies 25 years after each start and so well past today; the comparison cuts the
        // list there. Dates written as year, month and day sort correctly as text.
        for (const auto& d : schedule_dates(RecurringFrequency::monthly, start, 0, 300))
            if (d <= "2025-03-10")
                due.push_back(d);
        dates.push_back(due);
    }
    std::uint64_t issued[2] = {0, 0};
    {
        // Each thread writes its own element, and both are joined at the closing brace, so the
        // counts are complete when read below.
        std::jthread first([&] { issued[0] = run(); });
        std::jthread second([&] { issued[1] = run(); });
    }
    std::size_t expected = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        expect_issued_once(ids[i], dates[i], static_cast<std::int64_t>(dates[i].size()));
        expected += dates[i].size();
    }
    EXPECT_EQ(issued[0] + issued[1], expected);
    EXPECT_EQ(count("SELECT COUNT(*) FROM documents"), static_cast<std::int64_t>(expected));
    expect_numbers_without_gap();
}

// Moves today back and forward by scoped overrides, each ending with its block. The nine dates run
// from 30 November to 30 July, with 28 February for the short month.
TEST_F(RecurringTest, MovingTodayBackAndForthNeverIssuesTwice) {
    const std::int64_t id = save_profile(profile("Hosting", "2024-11-30"));
    const auto all = schedule_dates(RecurringFrequency::monthly, "2024-11-30", 0, 8);
    EXPECT_EQ(run(), 4u);  // to 28 February
    {
        FixedToday back(*Date::parse("2024-12-01"));
        EXPECT_EQ(run(), 0u);
    }
    {
        FixedToday forward(*Date::parse("2025-07-01"));
        EXPECT_EQ(run(), 4u);  // 30 March to 30 June
    }
    {
        FixedToday back(*Date::parse("2025-04-15"));
        EXPECT_EQ(run(), 0u);
        // Even with the profile's place put back, the issued dates stay issued.
        exec("UPDATE recurring_profiles SET next_index=2 WHERE id=?1", {id});
        // From index 2, the dates 30 January, 28 February and 30 March are skipped as issued.
        // Index 5 is 30 April, after the 15 April set here, so the walk stops there although that
        // date was issued as well.
        EXPECT_EQ(run(), 0u);
        EXPECT_EQ(stored_profile(id)["next_index"], 5);
    }
    EXPECT_EQ(run(), 0u);
    {
        // From the start again: eight skips, then 30 July.
        FixedToday forward(*Date::parse("2025-07-31"));
        exec("UPDATE recurring_profiles SET next_index=0 WHERE id=?1", {id});
        // Only 30 July, at index 8, has no invoice yet.
        EXPECT_EQ(run(), 1u);
    }
    expect_issued_once(id, all, 9);
    expect_numbers_without_gap();
}

}  // namespace
}  // namespace recurring_test
