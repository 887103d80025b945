// The recurring run's e-mail phase with the program's own composing and
// delivery, against the local SMTP server and this process's private keyring.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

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
    std::int64_t sending_profile(const std::string& start_date) {
        json input = {{"customer_id", customer_}, {"name", "Hosting"},
                      {"frequency", "monthly"},   {"interval", 1},
                      {"start_date", start_date}, {"due_days", 14},
                      {"auto_send", true},        {"mark_sent", false},
                      {"active", true},           {"template", document()}};
        return ok("save_recurring", {{"business_id", business_}, {"id", nullptr}, {"input", input}})
            .get<std::int64_t>();
    }
    json run_now() { return ok("run_recurring_now"); }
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

}  // namespace
