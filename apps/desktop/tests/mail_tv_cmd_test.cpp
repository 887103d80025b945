// E-mail through tv-cmd as a new user meets it: every step a request to the
// real program, the password in a private gnome-keyring (or in none), the
// message to the local SMTP server.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "keyring_session.hpp"
#include "mime_reader.hpp"
#include "smtp_test_server.hpp"
#include "tv_certs/root_certificates.hpp"
#include "tv_cmd_requests.hpp"
#include "tv_core/base64.hpp"

namespace {

using nlohmann::json;
using tv_test::EnvChanges;
using tv_test::KeyringSession;
using tv_test::request;
using tv_test::SmtpTestServer;
namespace fs = std::filesystem;

// The test servers are set up with the first password, so saving the second makes a later login
// fail without touching the server. expect_no_password searches for both; a further password used
// in a test has to join its list.
constexpr const char* kPassword = "correct horse";
constexpr const char* kWrongPassword = "wrong staple";

// What one run leaves behind. A reply has the index of its request, which is how the tests pick
// replies out.
struct Session {
    std::vector<json> replies;  // {"ok": ...} or {"err": ...}, one per request
    std::string err;
};

// One tv-cmd process that answers the requests in order.
Session tv_cmd(const fs::path& data, const std::vector<json>& requests, EnvChanges env) {
    // The child is a process of its own, so the test authority reaches it through its environment.
    // The map is taken by value, so the caller's own is left as it was.
    env[tv_certs::TEST_AUTHORITY_VARIABLE] = (tv_test::test_certificates() / "ca.pem").string();
    const auto run =
        tv_test::run_process({TV_CMD_PATH, "--data-dir", data.string(), "--automation"}, env,
                             tv_test::request_lines(requests));
    // EXPECT rather than ASSERT here and below, because ASSERT returns without a value and so does
    // not compile in a function that returns one.
    EXPECT_EQ(run.status, 0) << run.err;
    Session session{{}, run.err};
    std::istringstream lines(run.out);
    // One line of output is one reply. A line that is not JSON makes parse throw, which ends the
    // test.
    for (std::string line; std::getline(lines, line);)
        session.replies.push_back(json::parse(line));
    EXPECT_EQ(session.replies.size(), requests.size()) << run.out << run.err;
    // Fills up missing replies with null, so that a fixed index such as replies[8] stays inside
    // the vector after a run that stopped early.
    session.replies.resize(requests.size());
    return session;
}

// The user name matches the one both servers are given. With bcc_self the sender gets a copy, so
// an envelope has two recipients.
json smtp_config(const SmtpTestServer& server, const std::string& security) {
    return {{"host", "localhost"}, {"port", server.port()},   {"security", security},
            {"username", "shop"},  {"from_name", "Shop Ltd"}, {"from_email", "billing@shop.test"},
            {"bcc_self", true}};
}

// Everything the program wrote into its data folder.
std::string data_files(const fs::path& data) {
    // Files are read whole and as raw bytes, so the search also covers what the database holds.
    // The iterator throws if the folder was not made.
    std::string all;
    for (const auto& entry : fs::recursive_directory_iterator(data))
        if (entry.is_regular_file())
            all += tv_test::read_whole_file(entry.path());
    return all;
}

// Neither password, nor what AUTH PLAIN or LOGIN send of it.
void expect_no_password(const std::string& text, const std::string& where) {
    // The length 6 is needed (a zero byte, four letters, a zero byte): without it the string would
    // end at its leading zero byte and the AUTH PLAIN form would lose the user name.
    for (const std::string password : {kPassword, kWrongPassword})
        for (const std::string& secret :
             {password, tv_core::base64(std::string("\0shop\0", 6) + password),
              tv_core::base64(password)})
            EXPECT_EQ(text.find(secret), std::string::npos) << where << " holds " << secret;
}

TEST(MailThroughTvCmd, ANewUserSendsAnInvoice) {
    // Lives through both runs below, so the second process can read what the first one stored.
    KeyringSession keyring;
    SmtpTestServer server({.security = "starttls", .user = "shop", .password = kPassword});
    tv_test::TempFolder folder;
    const fs::path data = folder.path() / "data";

    // All requests are written before a reply is read, so the ids in them are fixed at 1; that
    // holds because the data folder is new. get_smtp stands before save_smtp to show the state
    // with no settings.
    const Session setup = tv_cmd(
        data,
        {request("create_business",
                 {{"input", {{"name", "Shop Ltd"}, {"currency", "EUR"}, {"locale", "en-IE"}}},
                  {"apply_preset", false}}),
         request("save_customer",
                 {{"business_id", 1},
                  {"id", nullptr},
                  {"input",
                   {{"name", "Ann Smith"}, {"currency", "EUR"}, {"email", "ann@customer.test"}}}}),
         tv_test::save_invoice({{"name", "Design"},
                                {"quantity", "2"},
                                {"unit_price", "150.00"},
                                {"tax_ids", json::array()}}),
         request("get_smtp", {{"business_id", 1}}),
         request("save_smtp", {{"business_id", 1},
                               {"config", smtp_config(server, "starttls")},
                               {"password", kPassword}}),
         request("test_smtp", {{"business_id", 1}, {"config", smtp_config(server, "starttls")}}),
         request("compose_document_email", {{"business_id", 1}, {"id", 1}})},
        keyring.environment());
    // Stops here if a step failed, since the rest of the test builds on each of them.
    for (const json& reply : setup.replies)
        ASSERT_TRUE(reply.contains("ok")) << reply;
    EXPECT_EQ(setup.replies[3]["ok"], json({{"config", nullptr}, {"has_password", false}}));
    EXPECT_EQ(setup.replies[4]["ok"], json({{"stored_in_keychain", true}}));
    const json draft = setup.replies[6]["ok"];
    EXPECT_EQ(draft["to"], "ann@customer.test");
    EXPECT_EQ(draft["subject"], "Invoice INV-0001 from Shop Ltd");

    // A later start finds the password in the store. A statement follows, then
    // a password the server refuses.
    json args = {{"to", draft["to"]},
                 {"cc", draft["cc"]},
                 {"subject", draft["subject"]},
                 {"body", draft["body"]}};
    const json period = {{"customer_id", 1}, {"from", "2025-01-01"}, {"to", "2025-03-31"}};
    // The log is asked for twice: reply 3 has one row, reply 8 has three. The wrong password is
    // saved after both good sends, because it takes the place of the right one.
    const Session send = tv_cmd(
        data,
        {request("get_smtp", {{"business_id", 1}}),
         request("send_document_email", {{"business_id", 1}, {"id", 1}, {"args", args}}),
         request("get_document", {{"business_id", 1}, {"id", 1}}),
         request("email_log", {{"business_id", 1}}),
         request("compose_statement_email", {{"business_id", 1}, {"args", period}}),
         request(
             "send_statement_email",
             {{"business_id", 1},
              {"args", period},
              {"email", {{"to", "ann@customer.test"}, {"subject", "Statement"}, {"body", "."}}}}),
         request("save_smtp", {{"business_id", 1},
                               {"config", smtp_config(server, "starttls")},
                               {"password", kWrongPassword}}),
         request("send_document_email", {{"business_id", 1}, {"id", 1}, {"args", args}}),
         request("email_log", {{"business_id", 1}})},
        keyring.environment());
    EXPECT_EQ(send.replies[0]["ok"]["has_password"], true);
    // A send has nothing to return, so success is an "ok" holding null. The checks after it need
    // the message to have gone out.
    ASSERT_EQ(send.replies[1], json({{"ok", nullptr}})) << send.replies[1];
    EXPECT_EQ(send.replies[2]["ok"]["status"], "sent");
    const json log = send.replies[3]["ok"];
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["to_addr"], "ann@customer.test");
    EXPECT_EQ(log[0]["document_number"], "INV-0001");
    EXPECT_EQ(log[0]["customer_name"], "Ann Smith");
    EXPECT_EQ(log[0]["status"], "sent");
    // Looks through the whole activity list, so the check does not depend on where the entry
    // stands or on what else was logged.
    bool emailed = false;
    for (const json& a : send.replies[2]["ok"]["activity"])
        emailed = emailed || a["action"] == "emailed";
    EXPECT_TRUE(emailed) << send.replies[2]["ok"]["activity"];

    EXPECT_EQ(send.replies[4]["ok"]["subject"], "Account statement from Shop Ltd");
    EXPECT_EQ(send.replies[5], json({{"ok", nullptr}})) << send.replies[5];
    // A reply without "err" gives an empty string here, which fails the comparison and prints the
    // reply. Just the start is compared, so details may follow it.
    const std::string refused = send.replies[7].value("err", "");
    EXPECT_TRUE(
        refused.starts_with("Could not send email: The server rejected your username or "
                            "password."))
        << send.replies[7];
    // A multiset ignores the order of the log but keeps duplicates: a second "invoice sent" row
    // would fail the comparison. The refused send has to leave a row too, as "failed".
    std::multiset<std::string> outcomes;
    for (const json& row : send.replies[8]["ok"])
        outcomes.insert(row["kind"].get<std::string>() + " " + row["status"].get<std::string>());
    EXPECT_EQ(outcomes,
              (std::multiset<std::string>{"invoice failed", "invoice sent", "statement sent"}));

    const auto messages = server.messages();
    // Three sends were tried, but the one with the refused login delivers no message.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].envelope["login"], "shop");
    EXPECT_EQ(messages[0].envelope["rcpt_tos"],
              json::array({"ann@customer.test", "billing@shop.test"}));
    const auto parts = tv_test::mime::parts(tv_test::mime::parse_entity(messages[0].data));
    // The attachment is the second part; the ASSERT guards the index 1 used below. Its file name
    // must be the one the draft announced.
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1].parameter("Content-Disposition", "filename"),
              draft["attachment"].get<std::string>());
    EXPECT_TRUE(tv_test::mime::content(parts[1]).starts_with("%PDF-"));

    // Searched after both runs, when the right and the wrong password have each been saved once.
    expect_no_password(data_files(data), "the data folder");
    expect_no_password(setup.err + send.err, "standard error");
    expect_no_password(json(setup.replies).dump() + json(send.replies).dump(), "the replies");
}

// Without a store that takes it, the password lives only as long as the process.
TEST(MailThroughTvCmd, WithoutAWorkingStoreThePasswordEndsWithTheProcess) {
    // The connection is plain, matching the "none" of the settings below, so no certificate plays
    // a part in these cases.
    SmtpTestServer server({.user = "shop", .password = kPassword});
    struct Case {
        const char* name;
        std::optional<KeyringSession::Mode> keyring;  // none: no session bus at all
    };
    const std::vector<Case> cases = {{"locked keyring", KeyringSession::Mode::Locked},
                                     {"no keyring", KeyringSession::Mode::Empty},
                                     {"no session bus", std::nullopt}};
    for (const Case& c : cases) {
        // Made anew for each case and ended with it, so one case's keyring cannot answer for the
        // next. It stays empty for the case without a session bus.
        std::optional<KeyringSession> keyring;
        if (c.keyring)
            keyring.emplace(*c.keyring);
        const EnvChanges env = keyring ? keyring->environment() : tv_test::without_session_bus();
        tv_test::TempFolder folder;
        const fs::path data = folder.path() / "data";
        const json config = smtp_config(server, "none");
        const Session first = tv_cmd(
            data,
            {request("create_business",
                     {{"input", {{"name", "Shop"}, {"currency", "EUR"}}}, {"apply_preset", false}}),
             request("save_smtp",
                     {{"business_id", 1}, {"config", config}, {"password", kPassword}}),
             request("get_smtp", {{"business_id", 1}}),
             request("test_smtp", {{"business_id", 1}, {"config", config}})},
            env);
        // The save succeeds although no store took the password; the false tells the caller so.
        // The test_smtp request carries no password, so the login has to use the one this process
        // kept from save_smtp.
        EXPECT_EQ(first.replies[1]["ok"], json({{"stored_in_keychain", false}})) << c.name;
        EXPECT_EQ(first.replies[2]["ok"]["has_password"], true) << c.name;
        EXPECT_EQ(first.replies[3], json({{"ok", nullptr}})) << c.name;

        // Same folder and same environment in a new process: has_password turning false shows that
        // the password went with the first one.
        const Session later = tv_cmd(data, {request("get_smtp", {{"business_id", 1}})}, env);
        EXPECT_EQ(later.replies[0]["ok"]["has_password"], false) << c.name;
        expect_no_password(data_files(data) + first.err + later.err, c.name);
    }
}

}  // namespace
