// Templates, proposals, sending and the log of document and statement
// e-mails, against the local SMTP server and this process's private keyring.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include "mail_fixture.hpp"
#include "mime_reader.hpp"

#include "tv_app/services/email.hpp"
#include "tv_core/base64.hpp"
#include "tv_mail/smtp.hpp"

namespace {

using mail_test::MailTest;
using mail_test::SmtpServerOptions;
using mail_test::SmtpTestServer;
using nlohmann::json;
namespace mime = tv_test::mime;

// Compared whole, not by prefix, by the document and the statement tests, so a change of one
// character in the app's text fails both.
constexpr const char* kNotSetUp =
    "Email isn't set up yet. Go to Settings → Email to connect your mail account.";

// Calls the template lookup directly instead of going through a command, so a failure here points
// at the choice of texts and not at the filling in of placeholders.
class EmailTemplates : public MailTest {
  protected:
    // Stores the value as raw text, which lets a test save something that isn't JSON. The upsert
    // keeps one row per business and key, so calling this in a loop replaces the previous case's
    // setting instead of failing on a duplicate.
    void templates(const std::string& value) {
        exec(
            "INSERT INTO settings (business_id, key, value) VALUES (?1,'email_templates',?2) "
            "ON CONFLICT(business_id, key) DO UPDATE SET value=excluded.value",
            {business_, value});
    }
    services::EmailTexts texts(const std::string& kind) {
        return services::email_template(*state_, business_, kind);
    }
};

// No setting is stored here, so these are the built-in texts. Bodies are pinned by length alone: a
// changed wording needs a new count here even when its placeholders stay the same.
TEST_F(EmailTemplates, DefaultsByKind) {
    struct Case {
        std::string kind;
        std::string subject;
        std::size_t body_bytes;
    };
    // The last two rows pin the fallback. Kinds are matched with their case, so "Invoice" is as
    // unknown as the empty kind, and both get the invoice texts.
    const std::vector<Case> cases = {
        {"invoice", "Invoice {document_number} from {business_name}", 165},
        {"quote", "Quote {document_number} from {business_name}", 209},
        {"credit_note", "Credit note {document_number} from {business_name}", 115},
        {"statement", "Account statement from {business_name}", 142},
        {"reminder", "Reminder: invoice {document_number} is overdue", 249},
        {"Invoice", "Invoice {document_number} from {business_name}", 165},
        {"", "Invoice {document_number} from {business_name}", 165},
    };
    for (const Case& c : cases) {
        const auto t = texts(c.kind);
        EXPECT_EQ(t.subject, c.subject) << c.kind;
        // size() counts UTF-8 bytes, not characters, so a typographic dash or quote added to a
        // template raises the number by more than one.
        EXPECT_EQ(t.body.size(), c.body_bytes) << c.kind;
    }
}

TEST_F(EmailTemplates, OverridesPerTextWhenNotBlank) {
    // Copied before the first setting is stored, while the lookup still gives the default. Taken
    // inside the loop it would hold the very override under test.
    const std::string invoice_body = std::string(texts("invoice").body);
    struct Case {
        std::string setting;
        std::string kind;
        std::string subject;  // "" for the default
        std::string body;     // "" for the default
    };
    const std::vector<Case> cases = {
        {R"({"invoice":{"subject":"Bill {document_number}"}})", "invoice", "Bill {document_number}",
         ""},
        {R"({"invoice":{"subject":"   ","body":"Own body"}})", "invoice", "", "Own body"},
        {R"({"invoice":{"subject":"","body":"\u2003"}})", "invoice", "", ""},
        {R"({"invoice":{"subject":"  padded  "}})", "invoice", "  padded  ", ""},
        {R"({"invoice":{"subject":5}})", "invoice", "", ""},
        {R"({"invoice":"Bill"})", "invoice", "", ""},
        {R"([{"invoice":{"subject":"Bill"}}])", "invoice", "", ""},
        {"not json", "invoice", "", ""},
        // The override is looked up under the kind as given.
        {R"({"Invoice":{"subject":"Capital"},"invoice":{"subject":"Small"}})", "Invoice", "Capital",
         ""},
        {R"({"quote":{"subject":"Offer"}})", "invoice", "", ""},
    };
    for (const Case& c : cases) {
        templates(c.setting);
        const auto t = texts(c.kind);
        // An empty expectation means the default. That is unambiguous because an override that is
        // empty is itself replaced by the default, so no case can expect an empty text.
        EXPECT_EQ(t.subject,
                  c.subject.empty() ? "Invoice {document_number} from {business_name}" : c.subject)
            << c.setting;
        EXPECT_EQ(t.body, c.body.empty() ? invoice_body : c.body) << c.setting;
    }
}

class Compose : public MailTest {
  protected:
    // Left out, the reminder is passed as an explicit JSON null rather than dropped from the
    // arguments, so most calls here also check that null is accepted and means no reminder.
    json compose(std::int64_t id, json reminder = nullptr) {
        return ok("compose_document_email",
                  {{"business_id", business_}, {"id", id}, {"reminder", std::move(reminder)}});
    }
    // The period and the customer travel in a nested "args" object, unlike the document command,
    // which takes its id at the top level.
    json compose_statement(const std::string& from, const std::string& to) {
        return ok("compose_statement_email",
                  {{"business_id", business_},
                   {"args", {{"customer_id", customer_}, {"from", from}, {"to", to}}}});
    }
};

// The amount in the text is what is still owed, not the total: the document comes to €120.00, the
// payment of 2000 is in cents, and 120.00 − 20.00 leaves the €100.00 expected below. Comparing the
// whole object also fails on any extra or missing member.
TEST_F(Compose, InvoiceProposalFromTheDocumentAndItsCustomer) {
    json invoice = document();
    invoice["due_date"] = "2025-04-09";
    const std::int64_t id = save(invoice);
    pay(id, 2000);
    const json draft = compose(id);
    EXPECT_EQ(draft, json({{"attachment", "Invoice INV-0001 - Ann.pdf"},
                           {"body",
                            "Hi Ann,\n\nPlease find attached invoice INV-0001 for €100.00, "
                            "due on 9 Apr 2025.\n\nThank you for your business.\n\n"
                            "Kind regards,\nShop"},
                           {"cc", "books@customer.test"},
                           {"subject", "Invoice INV-0001 from Shop"},
                           {"to", "ann@customer.test"}}));
    // The reply's members come in name order.
    EXPECT_TRUE(call("compose_document_email", {{"business_id", business_}, {"id", id}})
                    .text.starts_with(R"({"attachment":)"));
}

// Numbers run separately for each kind in the order of saving, so the order of the saves below
// decides the expected subjects: the second quote is QUO-0002, while the only credit note and the
// only invoice are each number 0001.
TEST_F(Compose, TemplateKindFollowsTheDocumentUnlessAReminderIsAsked) {
    json quote = document("quote");
    quote["valid_until"] = "2025-04-30";
    const std::int64_t quote_id = save(quote);
    const std::int64_t credit_id = save(priced("credit_note", "30.00"));
    // Without their dates the sentences that named them end before them.
    const std::int64_t undated_quote = save(document("quote"));
    json undated = document();
    undated["due_date"] = nullptr;
    const std::int64_t undated_invoice = save(undated);
    struct Case {
        std::int64_t id;
        json reminder;
        std::string subject;
        std::string body_part;
    };
    // A reminder of null and one of false give the same subject. For the undated documents the
    // expected part runs across the full stop into what follows, so a leftover "due on" or "valid
    // until" would break the match. The first quote shows €120.00 in its own text but €0.00 in the
    // reminder.
    const std::vector<Case> cases = {
        {quote_id, nullptr, "Quote QUO-0001 from Shop", "for €120.00, valid until 30 Apr 2025."},
        {quote_id, false, "Quote QUO-0001 from Shop", "valid until 30 Apr 2025."},
        // A quote has no due date: the reminder speaks of an invoice and names no date.
        {quote_id, true, "Reminder: invoice QUO-0001 is overdue",
         "reminder about invoice QUO-0001 for €0.00. The invoice"},
        {credit_id, nullptr, "Credit note CN-0001 from Shop", "credit note CN-0001 for €30.00."},
        {undated_quote, nullptr, "Quote QUO-0002 from Shop",
         "quote QUO-0002 for €120.00.\n\nLet us know"},
        {undated_invoice, nullptr, "Invoice INV-0001 from Shop",
         "invoice INV-0001 for €120.00.\n\nThank you"},
        {undated_invoice, true, "Reminder: invoice INV-0001 is overdue",
         "reminder about invoice INV-0001 for €120.00. The invoice"},
    };
    for (const Case& c : cases) {
        const json draft = compose(c.id, c.reminder);
        EXPECT_EQ(draft["subject"], c.subject) << c.reminder;
        // A search for a part is enough here, since the complete invoice body is pinned by the
        // test before. On failure the whole body is printed.
        EXPECT_NE(draft["body"].get<std::string>().find(c.body_part), std::string::npos)
            << draft["body"];
    }
}

TEST_F(Compose, FormattingFallsBackAndPlaceholdersStayWhenUnknown) {
    // The locale names no real language or region, so the amount has to come out in a fallback
    // format, while the date still follows the business's own pattern.
    exec("UPDATE businesses SET locale='xx-ZZ', date_format='YYYY-MM-DD' WHERE id=?1", {business_});
    exec("INSERT INTO settings (business_id, key, value) VALUES (?1,'email_templates',?2)",
         {business_, R"({"invoice":{"body":"{customer_company}|{total}|{issue_date}|{period}"}})"});
    const std::int64_t id = save(document());
    // {period} is not a placeholder of document e-mails, so it stays in the text as typed. A known
    // placeholder without a value behaves differently and becomes empty, as the second body below
    // shows with its leading bar.
    EXPECT_EQ(compose(id)["body"], "Ann & Co|€120.00|2025-03-10|{period}");
    // No address and no company: empty texts, the proposal still comes.
    ok("save_customer", {{"business_id", business_},
                         {"id", customer_},
                         {"input", {{"name", "Ann"}, {"currency", "EUR"}}}});
    // The document is not saved again after the customer changed, so this proposal shows that
    // address and company are read from the customer as it stands now.
    const json draft = compose(id);
    EXPECT_EQ(draft["to"], "");
    EXPECT_EQ(draft["cc"], "");
    EXPECT_EQ(draft["body"], "|€120.00|2025-03-10|{period}");
}

// A document of another business gives the same answer as an id that doesn't exist, so the reply
// doesn't reveal that the document is there. A reminder of the wrong type is refused by the
// argument's name and is not read as true.
TEST_F(Compose, RefusesWhatItCannotRead) {
    EXPECT_EQ(refused("compose_document_email", {{"business_id", business_}, {"id", 999}}),
              "not found");
    const std::int64_t other = add_business();
    EXPECT_EQ(refused("compose_document_email", {{"business_id", other}, {"id", save(document())}}),
              "not found");
    EXPECT_TRUE(refused("compose_document_email",
                        {{"business_id", business_}, {"id", 1}, {"reminder", "yes"}})
                    .starts_with("invalid args `reminder`"));
}

TEST_F(Compose, StatementProposal) {
    // The invoice is dated inside the period asked for and nothing is paid on it, so the balance
    // in the text is its full €80.00.
    json invoice = priced("invoice", "80.00");
    invoice["issue_date"] = "2024-02-01";
    save_with_status(invoice, "sent");
    const json draft = compose_statement("2024-01-01", "2024-03-31");
    // Unlike a document's proposal this one has no "attachment" member, and the comparison of the
    // whole object pins that too.
    EXPECT_EQ(draft, json({{"body",
                            "Hi Ann,\n\nPlease find attached your account statement for "
                            "1 Jan 2024 – 31 Mar 2024. The balance due is €80.00.\n\n"
                            "Kind regards,\nShop"},
                           {"cc", "books@customer.test"},
                           {"subject", "Account statement from Shop"},
                           {"to", "ann@customer.test"}}));
    exec("UPDATE businesses SET date_format='YYYY-MM-DD' WHERE id=?1", {business_});
    EXPECT_NE(compose_statement("2024-01-01", "2024-03-31")["body"].get<std::string>().find(
                  "for 2024-01-01 \u2013 2024-03-31."),
              std::string::npos);
    // The helper above expects success, so the reversed period has to be sent through refused()
    // with its arguments written out.
    const json args = {{"customer_id", customer_}, {"from", "2024-04-01"}, {"to", "2024-03-01"}};
    EXPECT_EQ(refused("compose_statement_email", {{"business_id", business_}, {"args", args}}),
              "Start date is after end date");
}

// Sending a document: the road and every way it can end.
class SendDocument : public MailTest {
  protected:
    // A fatal assertion in the base SetUp only returns from that function. Without the check this
    // one would go on to start a server and save settings on a fixture that isn't ready.
    void SetUp() override {
        MailTest::SetUp();
        if (HasFatalFailure())
            return;
        server_.emplace(SmtpServerOptions{.user = "shop", .password = kPassword});
        // The saved password matches the server's, so sends log in successfully unless a test
        // saves other settings over these.
        save_smtp(smtp_config(*server_, "none", "shop"), kPassword);
    }
    // Selects by id and action and returns the entity as a column, so a row written under the
    // wrong kind of entity shows up in the comparison instead of vanishing from the result.
    json activity(std::int64_t id) {
        return rows(
            "SELECT entity, action, detail FROM activity_log WHERE entity_id=?1 AND "
            "action='emailed'",
            {id});
    }
    // Takes the row with the highest id, the last one written. With an empty log it returns a null
    // json: looking up a key in that yields null, so a test fails on its comparison instead of
    // reading past the end of the array.
    json log_row() {
        auto found = rows(
            "SELECT document_id, customer_id, kind, to_addr, subject, status, error "
            "FROM email_log ORDER BY id DESC LIMIT 1");
        return found.empty() ? json() : found[0];
    }

    static constexpr const char* kPassword = "horse-battery";
    // Optional because the server starts only in SetUp, after the base fixture is complete.
    std::optional<SmtpTestServer> server_;
};

TEST_F(SendDocument, TheInvoiceArrivesWithItsPdfAndTheDraftBecomesSent) {
    const std::int64_t id = save(document());
    // The recipient text mixes both separators, stray blanks and an empty last entry. Splitting
    // accepts ";" and ",", trims each address and drops what is empty, which leaves exactly two
    // addresses.
    const auto reply = send_document(
        id, email(" ann@customer.test; bob@customer.test ,  ", "books@customer.test"));
    ASSERT_TRUE(reply.ok) << reply.text;
    EXPECT_EQ(reply.text, "null");

    const auto messages = server_->messages();
    ASSERT_EQ(messages.size(), 1u);
    // The envelope lists the To addresses first and then the copy. The order matters, because the
    // activity entry checked at the end names them in the same order.
    EXPECT_EQ(messages[0].envelope["rcpt_tos"],
              json::array({"ann@customer.test", "bob@customer.test", "books@customer.test"}));
    const mime::Entity message = mime::parse_entity(messages[0].data);
    EXPECT_EQ(message.value("Subject"), "Invoice INV-0001");
    const auto parts = mime::parts(message);
    // The text comes first and the PDF second. The file name is the one the proposal offers as
    // "attachment", so the user gets what was announced.
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(mime::content(parts[0]), "Please find it attached.");
    EXPECT_EQ(parts[1].parameter("Content-Disposition", "filename"), "Invoice INV-0001 - Ann.pdf");
    EXPECT_TRUE(parts[1].value("Content-Type").starts_with("application/pdf"));
    EXPECT_TRUE(mime::content(parts[1]).starts_with("%PDF-"));

    // Status and time are both set by the send itself, since the document was saved as a draft
    // without either being touched here.
    EXPECT_EQ(column(id, "status"), "sent");
    EXPECT_TRUE(column(id, "sent_at").is_string());
    // The copy is sent but never logged.
    EXPECT_EQ(log_row(), json({{"document_id", id},
                               {"customer_id", customer_},
                               {"kind", "invoice"},
                               {"to_addr", "ann@customer.test, bob@customer.test"},
                               {"subject", "Invoice INV-0001"},
                               {"status", "sent"},
                               {"error", nullptr}}));
    // The activity names everyone it went to.
    EXPECT_EQ(activity(id), json::array({{{"entity", "invoice"},
                                          {"action", "emailed"},
                                          {"detail",
                                           "ann@customer.test, bob@customer.test, "
                                           "books@customer.test"}}}));
}

// The first mention wins, in its position and its spelling: bob is dropped from the copy, and so
// is ann, whose second address differs only in the case of the domain. Envelope and activity must
// agree on the three that remain.
TEST_F(SendDocument, AnAddressInToAndCcIsGivenOnceAndNamedOnce) {
    const std::int64_t id = save(document());
    const auto reply =
        send_document(id, email("ann@customer.test, bob@customer.test",
                                "bob@customer.test; ann@CUSTOMER.TEST, books@customer.test"));
    ASSERT_TRUE(reply.ok) << reply.text;
    const auto messages = server_->messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].envelope["rcpt_tos"],
              json::array({"ann@customer.test", "bob@customer.test", "books@customer.test"}));
    EXPECT_EQ(activity(id)[0]["detail"],
              "ann@customer.test, bob@customer.test, books@customer.test");
}

// A server that takes the message and never answers its final dot once held a
// pool thread per send for good: four such sends stopped every preview and
// recurring run, and a connection test waited behind them. Connection tests
// had two threads of their own: a third test waited behind two held by it.
TEST_F(SendDocument, ASilentServerEndsTheSendsWhichNeverHoldUpPreviews) {
    // The limit belongs to the whole process, so the destructor puts the default back however the
    // test ends; otherwise later tests would run with this one. Twenty seconds must outlast the
    // preview, the recurring run and the other connection test below, or the held calls would
    // already have ended when they are checked.
    struct ShortLimit {
        ShortLimit() { tv_mail::set_progress_limit(std::chrono::seconds(20)); }
        ~ShortLimit() { tv_mail::set_progress_limit(tv_mail::PROGRESS_LIMIT); }
    } limit;
    SmtpTestServer silent({.silent_after_data = true});
    // Replaces the settings from SetUp, so the sends go to the silent server and not to the
    // fixture's own.
    save_smtp(smtp_config(silent), nullptr);
    const std::int64_t id = save(document());

    constexpr int SENDS = 4;  // once enough to fill the task pool
    constexpr int TESTS = 3;  // once one more than the connection tests' threads
    struct Held {
        const char* command;
        json args;
    };
    std::vector<Held> held;
    for (int i = 0; i < SENDS; ++i)
        held.push_back(
            {"send_document_email",
             {{"business_id", business_}, {"id", id}, {"args", email("ann@customer.test")}}});
    for (int i = 0; i < TESTS; ++i)  // the test message hangs as a send does
        held.push_back({"test_smtp",
                        {{"business_id", business_},
                         {"config", smtp_config(silent)},
                         {"send_to", "owner@business.test"}}});
    // Every promise outlives its call, whichever check below fails.
    std::vector<std::promise<commands::Reply>> done(held.size());
    // One future per held call, in the same order as `held`, so that a failing index can be traced
    // back to its command.
    std::vector<std::future<commands::Reply>> replies;
    // dispatch returns without waiting for the reply, which arrives later through the callback.
    // The callback keeps a reference to its promise, so `done` gets its full size beforehand and
    // must not grow while calls are running.
    for (std::size_t i = 0; i < held.size(); ++i) {
        replies.push_back(done[i].get_future());
        EXPECT_TRUE(commands::dispatch(commands::Call{
            held[i].command, held[i].args, host(),
            [&promise = done[i]](commands::Reply r) { promise.set_value(std::move(r)); }}));
    }
    // Every server has the message, so every call now waits on its final dot.
    for (int tries = 0; silent.messages().size() < held.size() && tries < 600; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The loop gives up after 600 × 50 ms, about 30 seconds. This is an EXPECT so that a shortfall
    // doesn't leave the test early: the get() calls further down wait for the callbacks that still
    // refer to `done`.
    EXPECT_EQ(silent.messages().size(), held.size());

    // These two must come back while all seven calls are held. There is one result for the single
    // document, and 0 from the recurring run as nothing was set up for it.
    EXPECT_EQ(ok("preview_document", {{"business_id", business_}, {"id", id}}).size(), 1u);
    EXPECT_EQ(ok("run_recurring_now"), 0);
    // Nor does a connection test of another server wait behind them.
    SmtpTestServer working;
    ok("test_smtp", {{"business_id", business_}, {"config", smtp_config(working)}});
    // They answered the others before their own ended.
    for (std::size_t i = 0; i < held.size(); ++i)
        EXPECT_EQ(replies[i].wait_for(std::chrono::seconds(0)), std::future_status::timeout)
            << held[i].command << " " << i;

    // get() blocks until the progress limit ends the call. Sends and connection tests must fail
    // with the same text, so the user reads one explanation in both places.
    for (std::size_t i = 0; i < held.size(); ++i) {
        const commands::Reply reply = replies[i].get();
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.text, "Could not send email: the server stopped answering")
            << held[i].command;
    }
    // Four rows and not seven: the sends are logged as failed, the connection tests leave no row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM email_log WHERE status='failed' AND "
                    "error='Could not send email: the server stopped answering'"),
              SENDS);
    EXPECT_EQ(column(id, "status"), "draft");
}

TEST_F(SendDocument, OtherStatusesAndAnEarlierSentTimeStayAsTheyWere) {
    // Only a quote is given the status accepted; the other two statuses are tried on an invoice.
    for (const char* status : {"sent", "accepted", "void"}) {
        const std::int64_t id = save_with_status(
            document(std::string(status) == "accepted" ? "quote" : "invoice"), status);
        // Written straight into the table, so that a time far in the past would visibly change if
        // the send set it anew.
        exec("UPDATE documents SET sent_at='2020-01-01 00:00:00' WHERE id=?1", {id});
        ASSERT_TRUE(send_document(id, email("ann@customer.test")).ok) << status;
        EXPECT_EQ(column(id, "status"), status);
        EXPECT_EQ(column(id, "sent_at"), "2020-01-01 00:00:00");
        EXPECT_EQ(log_row()["status"], "sent");
        EXPECT_EQ(activity(id).size(), 1u) << status;
    }
    // A draft that already carries a time takes the other path: its status still moves to sent,
    // but the time is kept. The two fields are therefore decided separately.
    const std::int64_t draft = save(document());
    exec("UPDATE documents SET sent_at='2020-01-01 00:00:00' WHERE id=?1", {draft});
    ASSERT_TRUE(send_document(draft, email("ann@customer.test")).ok);
    EXPECT_EQ(column(draft, "status"), "sent");
    EXPECT_EQ(column(draft, "sent_at"), "2020-01-01 00:00:00");
}

TEST_F(SendDocument, AFailedSendIsLoggedWithTheTextTheUserSees) {
    const std::int64_t id = save(document());
    struct Case {
        std::string to;
        std::string password;
        std::string error_start;
        std::string to_addr;
    };
    // The three cases fail at different points: at the server's login, with no address left after
    // splitting, and on the form of an address. Each of them still writes a row, with the
    // recipients as far as they could be read: nothing for the second, the malformed address for
    // the third.
    const std::vector<Case> cases = {
        {"ann@customer.test", "wrong",
         "Could not send email: The server rejected your username or password.",
         "ann@customer.test"},
        {" ;, ", kPassword, "No recipient email address", ""},
        {"ann@", kPassword, "Invalid email address: ann@", "ann@"},
    };
    for (const Case& c : cases) {
        // Saved anew for each case, because the first one stores a wrong password that would
        // otherwise hide the address errors of the next two.
        save_smtp(smtp_config(*server_, "none", "shop"), c.password);
        const auto reply = send_document(id, email(c.to));
        ASSERT_FALSE(reply.ok);
        EXPECT_TRUE(reply.text.starts_with(c.error_start)) << reply.text;
        const json row = log_row();
        EXPECT_EQ(row["status"], "failed");
        // The log holds the complete reply, not just the part compared above, so the user finds
        // the same words in the log later.
        EXPECT_EQ(row["error"], reply.text);
        EXPECT_EQ(row["to_addr"], c.to_addr);
    }
    EXPECT_EQ(column(id, "status"), "draft");
    EXPECT_EQ(activity(id).size(), 0u);
    EXPECT_TRUE(server_->messages().empty());
    EXPECT_EQ(count("SELECT count(*) FROM email_log"), 3);
}

// Pins the order of the checks. The business without settings is told so even though the document
// isn't its own, which means the settings are looked at before the document.
TEST_F(SendDocument, NothingHappensBeforeTheSettingsAndTheRenderingAreThere) {
    const std::int64_t id = save(document());
    const std::int64_t other = add_business();
    EXPECT_EQ(refused("send_document_email",
                      {{"business_id", other}, {"id", id}, {"args", email("ann@customer.test")}}),
              kNotSetUp);
    // With settings, a document of another business is not found.
    EXPECT_EQ(send_document(999, email("ann@customer.test")).text, "not found");
    // A missing body, a recipient that is a number, and a copy that is false. The copy may be
    // null, as other tests send it, but no other type is taken for an absent one.
    const std::vector<json> bad_args = {
        {{"to", "ann@customer.test"}, {"subject", "s"}},
        {{"to", 5}, {"subject", "s"}, {"body", "b"}},
        {{"to", "a@b.test"}, {"cc", false}, {"subject", "s"}, {"body", "b"}},
    };
    for (const json& args : bad_args)
        EXPECT_TRUE(send_document(id, args).text.starts_with("invalid args `args`")) << args;
    // Refusals at this stage leave no trace, unlike a bad recipient address, which is logged as a
    // failed send.
    EXPECT_EQ(count("SELECT count(*) FROM email_log"), 0);
    EXPECT_TRUE(server_->messages().empty());
}

// After the message is out, the send writes the log row, then the document, then the activity, and
// they are not one transaction: a failure keeps what was written before it. The reply is an error
// although the e-mail has left, so sending again would deliver it twice.
TEST_F(SendDocument, StorageFailuresAfterTheSendLeaveTheEarlierSteps) {
    struct Case {
        std::string trigger;  // makes one step fail
        std::int64_t logged;
        std::string status;
        std::size_t activities;
    };
    // Read as a ladder: failing at the log leaves nothing, failing at the document leaves the log
    // row alone, and failing at the activity leaves the row and the status sent.
    const std::vector<Case> cases = {
        {"BEFORE INSERT ON email_log", 0, "draft", 0},
        {"BEFORE UPDATE ON documents", 1, "draft", 0},
        {"BEFORE INSERT ON activity_log WHEN NEW.action='emailed'", 1, "sent", 0},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so the count below covers this send only.
        exec("DELETE FROM email_log");
        const std::int64_t id = save(document());
        // Created after the save, so that only the send meets the trigger. RAISE(ABORT) makes the
        // statement fail with the given text, which the reply must pass on.
        exec("CREATE TRIGGER fail_step " + c.trigger +
             " BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        const auto reply = send_document(id, email("ann@customer.test"));
        // Dropped before any check, since the next case saves a new document and creates a trigger
        // of the same name.
        exec("DROP TRIGGER fail_step");
        EXPECT_FALSE(reply.ok) << c.trigger;
        EXPECT_NE(reply.text.find("disk full"), std::string::npos) << reply.text;
        EXPECT_EQ(count("SELECT count(*) FROM email_log WHERE status='sent'"), c.logged)
            << c.trigger;
        EXPECT_EQ(column(id, "status"), c.status) << c.trigger;
        EXPECT_EQ(activity(id).size(), c.activities) << c.trigger;
    }
    // The e-mail went each time.
    EXPECT_EQ(server_->messages().size(), cases.size());
}

// The proposal is sent back unchanged, as a user would who edits nothing. The reminder can then be
// told from an ordinary invoice e-mail in the log by its subject only, since its kind stays
// "invoice".
TEST_F(SendDocument, AReminderIsLoggedUnderTheDocumentsKind) {
    const std::int64_t id = save_with_status(document(), "sent");
    const json draft =
        ok("compose_document_email", {{"business_id", business_}, {"id", id}, {"reminder", true}});
    ASSERT_TRUE(
        send_document(id, email(draft["to"], draft["cc"], draft["subject"], draft["body"])).ok);
    EXPECT_EQ(log_row()["kind"], "invoice");
    EXPECT_EQ(log_row()["subject"], "Reminder: invoice INV-0001 is overdue");
}

// The line break, two characters, and the tab each end up as a single space. A log that kept the
// text as typed would differ from the subject the recipient sees.
TEST_F(SendDocument, TheLogKeepsTheSubjectAsItWasSentOnOneLine) {
    const std::int64_t id = save_with_status(document(), "sent");
    ASSERT_TRUE(
        send_document(id, email("ann@customer.test", nullptr, "Invoice\r\nINV-0001\tdue")).ok);
    EXPECT_EQ(log_row()["subject"], "Invoice INV-0001 due");
}

// One send succeeds and one fails, so both passwords have been used before the search. It covers
// the database, the error text, the settings as read back and the log.
TEST_F(SendDocument, ThePasswordIsNeverWrittenAnywhere) {
    const std::int64_t id = save(document());
    ASSERT_TRUE(send_document(id, email("ann@customer.test")).ok);
    save_smtp(smtp_config(*server_, "none", "shop"), "wrong-horse");
    const auto failed = send_document(id, email("ann@customer.test"));
    ASSERT_FALSE(failed.ok);
    const std::string everything =
        whole_database() + failed.text + get_smtp().dump() + log().dump();
    // The encoded forms are those of SMTP logins: PLAIN sends base64 of NUL, user, NUL, password,
    // and LOGIN sends base64 of the password alone. The lengths are given because the text starts
    // with a NUL, where a plain literal would end: 1 + 4 + 1 + 11 = 17 with the password, 6
    // without.
    for (const std::string& secret :
         {std::string(kPassword), std::string("wrong-horse"),
          tv_core::base64(std::string("\0shop\0wrong-horse", 17)), tv_core::base64("wrong-horse"),
          tv_core::base64(std::string("\0shop\0", 6) + kPassword), tv_core::base64(kPassword)})
        EXPECT_EQ(everything.find(secret), std::string::npos) << secret;
}

// Unlike the document fixture it saves no mail settings in advance, so a test can also see what
// happens without them.
class SendStatement : public MailTest {
  protected:
    // The message goes under "email" here, because "args" holds the customer and the period. In
    // the document command the message itself is "args".
    commands::Reply send(json args, json mail) {
        return call(
            "send_statement_email",
            {{"business_id", business_}, {"args", std::move(args)}, {"email", std::move(mail)}});
    }
    json period(const std::string& from = "2024-01-01", const std::string& to = "2024-03-31") {
        return {{"customer_id", customer_}, {"from", from}, {"to", to}};
    }
};

TEST_F(SendStatement, SentStatementsAloneAreLogged) {
    // Rendering comes before the settings.
    EXPECT_EQ(send(period("2024-13-01"), email("ann@customer.test")).text,
              "Invalid date 2024-13-01");
    // With a valid period the same call gets as far as the settings, which shows that the date
    // error above came first.
    EXPECT_EQ(send(period(), email("ann@customer.test")).text, kNotSetUp);

    SmtpTestServer server;
    save_smtp(smtp_config(server));
    // The settings are there now, so the refusal comes from the recipients. For a document this
    // would be logged as failed; for a statement the log stays empty.
    const auto empty = send(period(), email(" , "));
    EXPECT_EQ(empty.text, "No recipient email address");
    EXPECT_EQ(count("SELECT count(*) FROM email_log"), 0);

    const auto reply =
        send(period(), email("ann@customer.test", "books@customer.test", "Your statement"));
    ASSERT_TRUE(reply.ok) << reply.text;
    const auto messages = server.messages();
    ASSERT_EQ(messages.size(), 1u);
    const auto parts = mime::parts(mime::parse_entity(messages[0].data));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1].parameter("Content-Disposition", "filename"),
              "Statement Ann 2024-01-01 to 2024-03-31.pdf");
    EXPECT_TRUE(mime::content(parts[1]).starts_with("%PDF-"));
    // Read without a limit or filter, so the comparison also proves that there is just one row and
    // that the refused attempts before it left none. The document is null and the copy is not
    // named.
    EXPECT_EQ(rows("SELECT business_id, document_id, customer_id, kind, to_addr, subject, status, "
                   "error FROM email_log"),
              json::array({{{"business_id", business_},
                            {"document_id", nullptr},
                            {"customer_id", customer_},
                            {"kind", "statement"},
                            {"to_addr", "ann@customer.test"},
                            {"subject", "Your statement"},
                            {"status", "sent"},
                            {"error", nullptr}}}));
}

// The counterpart of the failed document send: the user gets the error, but the log records
// nothing for a statement.
TEST_F(SendStatement, AFailedSendLeavesNoRow) {
    SmtpTestServer server({.user = "shop", .password = "right"});
    save_smtp(smtp_config(server, "none", "shop"), "wrong");
    const auto reply = send(period(), email("ann@customer.test"));
    EXPECT_TRUE(reply.text.starts_with("Could not send email: ")) << reply.text;
    EXPECT_EQ(count("SELECT count(*) FROM email_log"), 0);
}

class EmailLog : public MailTest {
  protected:
    // Writes the row directly, which lets a test choose the time and refer to a document that
    // doesn't exist. An empty optional is stored as NULL.
    void add_row(std::optional<std::int64_t> document, std::optional<std::int64_t> customer,
                 const std::string& sent_at) {
        exec(
            "INSERT INTO email_log (business_id, document_id, customer_id, kind, to_addr, "
            "subject, status, sent_at) VALUES (?1,?2,?3,'invoice','a@b.test','s','sent',?4)",
            {business_, document, customer, sent_at});
    }
};

TEST_F(EmailLog, NewestFirstWithNamesOfWhatStillExists) {
    EXPECT_EQ(log(), json::array());
    const std::int64_t id = save(document());
    // This customer is deleted after its row is written. That row must stay in the list with null
    // names, because the log is a record of what was sent and not of what still exists.
    const std::int64_t gone = add_customer(business_, "Gone");
    add_row(id, customer_, "2025-01-02 10:00:00");
    add_row(999, gone, "2025-01-03 10:00:00");
    exec("DELETE FROM customers WHERE id=?1", {gone});
    // Goes through call() to keep the reply as text, since the order of the members can be seen
    // only there.
    const auto reply = call("email_log", {{"business_id", business_}});
    ASSERT_TRUE(reply.ok);
    const json listed = json::parse(reply.text);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]["document_number"], nullptr);
    EXPECT_EQ(listed[0]["customer_name"], nullptr);
    EXPECT_EQ(listed[1]["document_number"], "INV-0001");
    EXPECT_EQ(listed[1]["customer_name"], "Ann");
    EXPECT_TRUE(reply.text.starts_with(R"([{"business_id":)")) << reply.text;
    // nlohmann's json sorts its keys when parsing, so this list proves which members there are and
    // not their order; the check of the raw text before it covers the order.
    std::vector<std::string> keys;
    for (const auto& [key, value] : listed[1].items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"business_id", "customer_id", "customer_name",
                                              "document_id", "document_number", "error", "id",
                                              "kind", "sent_at", "status", "subject", "to_addr"}));
    // Another business sees none of them.
    EXPECT_EQ(ok("email_log", {{"business_id", add_business()}}), json::array());
}

TEST_F(EmailLog, RowsOfOneSecondComeNewestFirstToo) {
    for (int i = 0; i < 3; ++i)
        add_row(std::nullopt, std::nullopt, "2025-01-02 10:00:00");
    // Rows written out of order by id still list by id within their second.
    exec("UPDATE email_log SET sent_at='2025-01-02 10:00:01' WHERE id=1");
    // Row 1 was moved one second later, so it leads by time; rows 3 and 2 share a second and come
    // by descending id. Sorting by id alone would give 3, 2, 1.
    std::vector<std::int64_t> ids;
    for (const json& row : log())
        ids.push_back(row["id"]);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 3, 2}));
}

TEST_F(EmailLog, OnlyTheNewest200) {
    // Months of 28 days keep each date valid without a calendar. Day 205 gives 204 / 28 + 1 = 8
    // and 204 % 28 + 1 = 9, so 9 August.
    for (int day = 1; day <= 205; ++day)
        add_row(std::nullopt, std::nullopt,
                fmt::format("2025-{:02}-{:02} 09:00:00", (day - 1) / 28 + 1, (day - 1) % 28 + 1));
    // Of 205 rows the five oldest drop out, so the last one listed is day 6, 6 January. A limit
    // applied before sorting would keep the wrong end.
    const json listed = log();
    ASSERT_EQ(listed.size(), 200u);
    EXPECT_EQ(listed.front()["sent_at"], "2025-08-09 09:00:00");
    EXPECT_EQ(listed.back()["sent_at"], "2025-01-06 09:00:00");
}

}  // namespace
