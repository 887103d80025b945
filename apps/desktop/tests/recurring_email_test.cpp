// The recurring run's e-mail phase with the program's own composing and
// delivery, against the local SMTP server and this process's private keyring.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "mail_fixture.hpp"
#include "mime_reader.hpp"
#include "tv_app/scheduler/scheduler.hpp"
#include "tv_app/services/backup_config.hpp"
#include "tv_core/date.hpp"
#include "tv_mail/smtp.hpp"

namespace {

using mail_test::MailTest;
using mail_test::SmtpServerOptions;
using mail_test::SmtpTestServer;
using nlohmann::json;
namespace mime = tv_test::mime;

class RecurringEmail : public MailTest {
  protected:
    // A monthly profile that e-mails its invoices and leaves marking them to the e-mail.
    std::int64_t sending_profile(const std::string& start_date,
                                 const std::string& frequency = "monthly") {
        json input = {{"customer_id", customer_}, {"name", "Hosting"},
                      {"frequency", frequency},   {"interval", 1},
                      {"start_date", start_date}, {"due_days", 14},
                      {"auto_send", true},        {"mark_sent", false},
                      {"active", true},           {"template", document()}};
        return ok("save_recurring", {{"business_id", business_}, {"id", nullptr}, {"input", input}})
            .get<std::int64_t>();
    }
    json run_now() { return ok("run_recurring_now"); }
    // A weekly profile three occurrences due: two weeks ago, last week and today.
    std::int64_t three_due() {
        return sending_profile(tv_core::today().add_days(-14)->to_string(), "weekly");
    }
    tv_db::JsonRows run_rows(std::int64_t profile) {
        return rows(
            "SELECT document_id, emailed, error FROM recurring_runs WHERE profile_id=?1 "
            "ORDER BY occurrence_date",
            {profile});
    }
};

TEST_F(RecurringEmail, EachNewInvoiceGoesOutAsTheCommandWouldSendIt) {
    SmtpTestServer server({.user = "shop", .password = "right"});
    save_smtp(smtp_config(server, "none", "shop"), "right");
    const std::int64_t profile = sending_profile("2025-02-10");
    EXPECT_EQ(run_now(), 2);

    const auto runs = run_rows(profile);
    ASSERT_EQ(runs.size(), 2u);
    const auto messages = server.messages();
    ASSERT_EQ(messages.size(), 2u);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i]["emailed"], 1);
        EXPECT_EQ(runs[i]["error"], nullptr);
        const std::int64_t invoice = runs[i]["document_id"];
        // Delivery marked the draft sent and recorded it as the command does.
        EXPECT_EQ(column(invoice, "status"), "sent");
        EXPECT_EQ(count("SELECT count(*) FROM activity_log WHERE entity_id=?1 AND action='emailed'",
                        {invoice}),
                  1);
        const mime::Entity message = mime::parse_entity(messages[i].data);
        const std::string number = column(invoice, "number");
        EXPECT_EQ(message.value("Subject"), "Invoice " + number + " from Shop");
        EXPECT_EQ(messages[i].envelope["rcpt_tos"],
                  json::array({"ann@customer.test", "books@customer.test"}));
        const auto parts = mime::parts(message);
        ASSERT_EQ(parts.size(), 2u);
        EXPECT_TRUE(mime::content(parts[1]).starts_with("%PDF-"));
    }
    EXPECT_EQ(count("SELECT count(*) FROM email_log WHERE status='sent' AND kind='invoice'"), 2);
}

TEST_F(RecurringEmail, AFailedDeliveryIsOnTheRunRowAndInTheLog) {
    SmtpTestServer server({.user = "shop", .password = "right"});
    save_smtp(smtp_config(server, "none", "shop"), "wrong");
    const std::int64_t profile = sending_profile("2025-03-10");
    EXPECT_EQ(run_now(), 1);
    const auto runs = run_rows(profile);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]["emailed"], 0);
    const std::string error = runs[0]["error"];
    EXPECT_TRUE(
        error.starts_with("Could not send email: The server rejected your username or "
                          "password."))
        << error;
    const auto logged = rows("SELECT status, error FROM email_log");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0]["status"], "failed");
    EXPECT_EQ(logged[0]["error"], error);
    EXPECT_EQ(column(runs[0]["document_id"], "status"), "draft");
    EXPECT_TRUE(server.messages().empty());
}

// An automatic send to a server gone quiet once stalled the scheduler, and no
// backup was taken again: the send ends, and the cycle's backup still runs.
TEST_F(RecurringEmail, ASilentServerEndsTheSendAndTheBackupStillRuns) {
    struct ShortLimit {
        ShortLimit() { tv_mail::set_progress_limit(std::chrono::seconds(1)); }
        ~ShortLimit() { tv_mail::set_progress_limit(tv_mail::PROGRESS_LIMIT); }
    } limit;
    SmtpTestServer silent({.silent_after_data = true});
    save_smtp(smtp_config(silent));
    const std::int64_t profile = sending_profile(tv_core::today().to_string());
    services::BackupConfig backups;
    backups.enabled = true;
    backups.folder = (outside() / "backups").string();
    std::filesystem::create_directories(backups.folder);
    ASSERT_TRUE(state_->db.run(services::store_backup_config, backups));

    std::size_t pauses = 0;
    scheduler::run_cycles(*app_, [&pauses](scheduler::Duration) { return ++pauses < 2; });
    const auto runs = run_rows(profile);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]["emailed"], 0);
    EXPECT_EQ(runs[0]["error"], "Could not send email: the server stopped answering");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(backups.folder),
                            std::filesystem::directory_iterator()),
              1);
}

// A send to a server silent after DATA once waited twice the limit: libcurl
// said QUIT and waited for its answer as long again. Three such sends in one
// run waited six limits.
// The limit is long beside what a send costs besides its wait (a PDF, a connection),
// so the bound holds on a busy machine under the sanitizers too.
TEST_F(RecurringEmail, EachSendToASilentServerEndsAtTheLimit) {
    constexpr std::chrono::seconds LIMIT(2);
    struct ShortLimit {
        ShortLimit() { tv_mail::set_progress_limit(LIMIT); }
        ~ShortLimit() { tv_mail::set_progress_limit(tv_mail::PROGRESS_LIMIT); }
    } limit;
    SmtpTestServer silent({.silent_at = "data"});
    save_smtp(smtp_config(silent));
    const std::int64_t profile = three_due();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run_now(), 3);
    const auto waited = std::chrono::steady_clock::now() - start;
    // Waiting for each QUIT's answer would take a limit more a send.
    EXPECT_LT(waited, 2 * 3 * LIMIT);
    const auto runs = run_rows(profile);
    ASSERT_EQ(runs.size(), 3u);
    for (const auto& run : runs) {
        EXPECT_EQ(run["emailed"], 0);
        EXPECT_EQ(run["error"], "Could not send email: the server stopped answering");
    }
    EXPECT_EQ(silent.events("data_command").size(), 3u);
}

// The cycle's backup once waited behind its e-mails, each as long as a silent
// server held it: it is taken before the first is sent.
TEST_F(RecurringEmail, TheSchedulersBackupNeverWaitsBehindTheSends) {
    struct ShortLimit {
        ShortLimit() { tv_mail::set_progress_limit(std::chrono::seconds(2)); }
        ~ShortLimit() { tv_mail::set_progress_limit(tv_mail::PROGRESS_LIMIT); }
    } limit;
    SmtpTestServer silent({.silent_at = "mail"});
    save_smtp(smtp_config(silent));
    const std::int64_t profile = three_due();
    services::BackupConfig backups;
    backups.enabled = true;
    backups.folder = (outside() / "backups").string();
    std::filesystem::create_directories(backups.folder);
    ASSERT_TRUE(state_->db.run(services::store_backup_config, backups));
    auto archives = [&backups] {
        return std::distance(std::filesystem::directory_iterator(backups.folder),
                             std::filesystem::directory_iterator());
    };

    // What the backup folder holds while the first send is held by the server.
    std::atomic<long> while_sending = -1;
    std::jthread watching([&](std::stop_token stop) {
        while (!stop.stop_requested() && silent.events("mail").empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!stop.stop_requested())
            while_sending = archives();
    });
    std::size_t pauses = 0;
    scheduler::run_cycles(*app_, [&pauses](scheduler::Duration) { return ++pauses < 2; });
    watching.request_stop();
    watching.join();
    EXPECT_EQ(while_sending, 1);
    EXPECT_EQ(archives(), 1);
    const auto runs = run_rows(profile);
    ASSERT_EQ(runs.size(), 3u);
    for (const auto& run : runs)
        EXPECT_EQ(run["error"], "Could not send email: the server stopped answering");
}

}  // namespace
