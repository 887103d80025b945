// SMTP settings, the password in the secret store and the connection test,
// against this process's private gnome-keyring and the local SMTP server.
#include <gtest/gtest.h>

#include "mail_fixture.hpp"
#include "tv_app/services/secret_store.hpp"
#include "tv_app/services/smtp_settings.hpp"

namespace {

using mail_test::MailTest;
using mail_test::SmtpServerOptions;
using mail_test::SmtpTestServer;
using nlohmann::json;

// Reads and writes the settings rows directly, beside the commands, so that a test can plant a
// value no save would write and compare the exact text a save left behind.
class SmtpSettings : public MailTest {
  protected:
    json minimal(const std::string& from_email = "billing@shop.test") const {
        // The keys left out here take their defaults when the config is read, port 0 for one.
        return {{"host", "smtp.shop.test"}, {"from_email", from_email}};
    }
    // "(none)" stands for a missing row, which keeps it apart from a row that holds an empty text.
    std::string stored(const std::string& key) {
        auto found =
            rows("SELECT value FROM settings WHERE business_id=?1 AND key=?2", {business_, key});
        return found.empty() ? "(none)" : found[0]["value"].get<std::string>();
    }
    // An upsert, so that a loop can store one bad value after another under the same key. The
    // value goes in as given, with no check that it is JSON.
    void store(const std::string& key, const std::string& value) {
        exec(
            "INSERT INTO settings (business_id, key, value) VALUES (?1,?2,?3) "
            "ON CONFLICT(business_id, key) DO UPDATE SET value=excluded.value",
            {business_, key, value});
    }
    // Asks the service itself, since get_smtp tells whether there is a password but not which.
    std::string password() { return services::load_smtp_password(*state_, business_); }
};

TEST_F(SmtpSettings, SenderAddressNeedsAnAtSignAndNothingElseIsChecked) {
    // The empty object has no from_email at all. It gets the same refusal as an empty address, not
    // an error about a missing field.
    for (const json& config : {json::object(), minimal("billing.shop.test"), minimal("")}) {
        EXPECT_EQ(refused("save_smtp", {{"business_id", business_}, {"config", config}}),
                  "Enter the email address you send from")
            << config;
    }
    // A refused save must leave no row behind, not even one with the defaults filled in.
    EXPECT_EQ(stored("smtp"), "(none)");
    // Only an at sign passes; so does a blank host.
    EXPECT_EQ(save_smtp({{"from_email", "@"}}), json({{"stored_in_keychain", true}}));
    // Compared as text, because the order of the fields and the defaults of the absent ones are
    // both part of what is checked: empty texts, port 0, null for reply_to, false for bcc_self.
    EXPECT_EQ(stored("smtp"), R"({"host":"","port":0,"security":"","username":"","from_name":"",)"
                              R"("from_email":"@","reply_to":null,"bcc_self":false})");
}

TEST_F(SmtpSettings, StoredInFieldOrderAndShownInNameOrder) {
    // nlohmann's json sorts its keys by name, so the order written here is lost before the command
    // sees it. The stored order has to come from the code that saves. The unknown key signature
    // must vanish.
    json config = {{"bcc_self", true},
                   {"reply_to", "office@shop.test"},
                   {"from_email", "b@shop.test"},
                   {"from_name", "Shop"},
                   {"username", "u"},
                   {"security", "tls"},
                   {"port", 465},
                   {"host", "smtp.shop.test"},
                   {"signature", "dropped"}};
    save_smtp(config);
    EXPECT_EQ(stored("smtp"), R"({"host":"smtp.shop.test","port":465,"security":"tls",)"
                              R"("username":"u","from_name":"Shop","from_email":"b@shop.test",)"
                              R"("reply_to":"office@shop.test","bcc_self":true})");
    const auto reply = call("get_smtp", {{"business_id", business_}});
    ASSERT_TRUE(reply.ok) << reply.text;
    // The raw reply is compared, since two parsed objects are equal whatever the order of their
    // keys.
    EXPECT_EQ(reply.text,
              R"({"config":{"bcc_self":true,"from_email":"b@shop.test","from_name":"Shop",)"
              R"("host":"smtp.shop.test","port":465,"reply_to":"office@shop.test",)"
              R"("security":"tls","username":"u"},"has_password":false})");
}

TEST_F(SmtpSettings, AnUnreadableStoredValueIsNotSetUp) {
    const std::string good = R"({"host":"h","from_email":"a@b"})";
    // Each value breaks one rule: a port above 65535, a key given twice, a port as text, text that
    // is no JSON, and then valid JSON that is not an object.
    const std::vector<std::string> unreadable = {
        R"({"host":"h","port":70000,"from_email":"a@b"})",
        R"({"host":"h","host":"i","from_email":"a@b"})",
        R"({"host":"h","port":"25"})",
        "not json",
        R"("a@b")",
        "42",
        "null",
    };
    for (const std::string& value : unreadable) {
        store("smtp", value);
        // An unreadable value is no error for the reader: get_smtp still succeeds and shows null,
        // the same as for a business that never saved any settings.
        EXPECT_EQ(get_smtp()["config"], json(nullptr)) << value;
        EXPECT_EQ(refused("send_document_email", {{"business_id", business_},
                                                  {"id", save(document())},
                                                  {"args", email("ann@customer.test")}}),
                  "Email isn't set up yet. Go to Settings → Email to connect your mail account.")
            << value;
    }
    // The readable value has no port either, so a missing field is not what made the others
    // unreadable.
    store("smtp", good);
    EXPECT_EQ(get_smtp()["config"]["port"], 0);
    // A business without any settings.
    EXPECT_EQ(ok("get_smtp", {{"business_id", 99}}),
              json({{"config", nullptr}, {"has_password", false}}));
}

TEST_F(SmtpSettings, PasswordMissingNullAndEmptyDiffer) {
    save_smtp(minimal(), "s3cret");
    EXPECT_EQ(password(), "s3cret");
    EXPECT_TRUE(get_smtp()["has_password"]);
    // Missing and null leave the password alone.
    EXPECT_EQ(ok("save_smtp", {{"business_id", business_}, {"config", minimal()}}),
              json({{"stored_in_keychain", true}}));
    // A null password has to be told apart from the empty text below, which removes the stored
    // one.
    EXPECT_EQ(
        ok("save_smtp", {{"business_id", business_}, {"config", minimal()}, {"password", nullptr}}),
        json({{"stored_in_keychain", true}}));
    EXPECT_EQ(password(), "s3cret");
    // The empty text removes it.
    EXPECT_EQ(save_smtp(minimal(), ""), json({{"stored_in_keychain", true}}));
    EXPECT_EQ(password(), "");
    // An empty password and no password look the same from here on.
    EXPECT_FALSE(get_smtp()["has_password"]);
}

TEST_F(SmtpSettings, PasswordGoesToTheStoreNeverToTheDatabase) {
    // The inner quotes belong to the value: the fallback row holds a JSON string, and it is read
    // without them.
    store("smtp_password_fallback", R"("older")");
    EXPECT_EQ(password(), "older");
    save_smtp(minimal(), "pa ss\u00e9");
    // A save that reaches the secret store also deletes the fallback row, or the old password
    // would stay readable in the database.
    EXPECT_EQ(stored("smtp_password_fallback"), "(none)");
    EXPECT_EQ(password(), "pa ss\u00e9");
    // Searches for the plain ASCII start of the password, so that it would be found however the
    // accented letter had been encoded.
    EXPECT_EQ(whole_database().find("pa ss"), std::string::npos);
    // The store's own copy, as another program of the desktop would find it.
    auto entry = services::smtp_password_entry(business_);
    ASSERT_TRUE(entry) << entry.error();
    EXPECT_EQ(entry->user(), "smtp-" + std::to_string(business_));
    EXPECT_EQ(entry->get_password(), "pa ss\u00e9");
    // Another business has its own entry.
    EXPECT_EQ(services::load_smtp_password(*state_, business_ + 1), "");
}

TEST_F(SmtpSettings, PasswordSourcesInOrder) {
    // Nothing stored: the empty text. A fallback counts only as a JSON string.
    EXPECT_EQ(password(), "");
    // A number, an object and broken JSON each count as no password, without an error.
    for (const char* value : {"42", R"({"p":"x"})", "not json"}) {
        store("smtp_password_fallback", value);
        EXPECT_EQ(password(), "") << value;
    }
    store("smtp_password_fallback", R"("from-an-older-version")");
    EXPECT_EQ(password(), "from-an-older-version");
    // The process's own table comes before the fallback...
    state_->transient_smtp_passwords.put(business_, "transient");
    // The fallback row is still there and still readable, so this shows which of the two wins, not
    // just that the table is read.
    EXPECT_EQ(password(), "transient");
    // ...and the secret store before both.
    auto entry = services::smtp_password_entry(business_);
    ASSERT_TRUE(entry);
    ASSERT_TRUE(entry->set_password("kept"));
    // All three sources now hold a different password, and the one from the secret store is
    // returned.
    EXPECT_EQ(password(), "kept");
    // A password the store took replaces the process's own.
    save_smtp(minimal(), "new");
    // Were the entry left in the table, the old password would come back as soon as the secret
    // store had none.
    EXPECT_EQ(state_->transient_smtp_passwords.find(business_), std::nullopt);
}

TEST_F(SmtpSettings, PasswordWithoutSettings) {
    ok("save_smtp", {{"business_id", business_}, {"config", minimal()}, {"password", "p"}});
    // Removes the settings row alone. The password lives outside this table, so has_password stays
    // true while config turns null.
    exec("DELETE FROM settings WHERE key='smtp'");
    EXPECT_EQ(get_smtp(), json({{"config", nullptr}, {"has_password", true}}));
}

TEST_F(SmtpSettings, ArgumentsAreReadBeforeAnythingIsStored) {
    // In turn: no config, a port out of range, a text for a boolean, and a number for the
    // password. The last has a config that could be saved, so it shows that the password is read
    // before the config is stored.
    const std::vector<json> bad = {
        {{"business_id", business_}},
        {{"business_id", business_}, {"config", {{"port", 70000}, {"from_email", "a@b"}}}},
        {{"business_id", business_}, {"config", {{"bcc_self", "yes"}, {"from_email", "a@b"}}}},
        {{"business_id", business_}, {"config", minimal()}, {"password", 5}},
    };
    for (const json& args : bad)
        EXPECT_TRUE(refused("save_smtp", args).starts_with("invalid args `")) << args;
    EXPECT_EQ(stored("smtp"), "(none)");
}

// The connection test against the local server.
class SmtpTest : public MailTest {
  protected:
    // Both optional arguments are sent even when null, so a test that leaves them out checks null,
    // not a missing key.
    commands::Reply test(const json& config, json password = nullptr, json send_to = nullptr) {
        return call("test_smtp", {{"business_id", business_},
                                  {"config", config},
                                  {"password", std::move(password)},
                                  {"send_to", std::move(send_to)}});
    }
};

TEST_F(SmtpTest, StoredPasswordUnlessOneIsGiven) {
    SmtpTestServer server({.security = "starttls", .user = "shop", .password = "right"});
    const json config = smtp_config(server, "starttls", "shop");
    save_smtp(config, "right");
    // Null and the empty text use the stored one; a given one is tried as given.
    EXPECT_TRUE(test(config).ok);
    EXPECT_TRUE(test(config, "").ok);
    // The trailing space makes this password wrong. It would pass if the command trimmed what it
    // was given.
    const auto wrong = test(config, "right ");
    EXPECT_FALSE(wrong.ok);
    EXPECT_TRUE(
        wrong.text.starts_with("Could not send email: The server rejected your username "
                               "or password. Many providers require an app password. ("))
        << wrong.text;
    // The given password contains the stored one, so this one search shows that neither has leaked
    // into the message.
    EXPECT_EQ(wrong.text.find("right"), std::string::npos) << wrong.text;
    // Nothing sent, nothing written.
    EXPECT_TRUE(server.messages().empty());
    // Two, not three: the wrong password fails at the login, before NOOP is sent.
    EXPECT_EQ(server.events("noop").size(), 2u);
    EXPECT_EQ(count("SELECT count(*) FROM email_log"), 0);
}

TEST_F(SmtpTest, TestMessageOnlyToAnAddressOverASecondConnection) {
    SmtpTestServer server;
    const json config = smtp_config(server);
    // The sender is not used before the message.
    json no_sender = config;
    // Any use of this sender would fail, so a test that passes with it has not touched the sender.
    no_sender["from_email"] = "not an address";
    struct Case {
        json config;
        json send_to;
        std::optional<std::string> refusal;
    };
    // A recipient without an at sign, such as "Ann", counts as none: the connection is tested and
    // no message is tried. With an at sign the message is built, and then a bad sender or two
    // addresses in one text are refused.
    const std::vector<Case> cases = {
        {no_sender, nullptr, std::nullopt},
        {no_sender, "Ann", std::nullopt},
        {no_sender, "ann@customer.test", "Invalid email address: not an address"},
        {config, "ann@customer.test, bob@customer.test",
         "Invalid email address: ann@customer.test, bob@customer.test"},
    };
    for (const Case& c : cases) {
        const auto reply = test(c.config, nullptr, c.send_to);
        EXPECT_EQ(reply.ok, !c.refusal) << c.send_to << ": " << reply.text;
        if (c.refusal) {
            EXPECT_EQ(reply.text, *c.refusal);
        }
    }
    // Each test connected and asked for NOOP first.
    EXPECT_EQ(server.events("noop").size(), cases.size());
    EXPECT_TRUE(server.messages().empty());

    // Greetings are counted as connections. That holds while a connection greets once; after
    // STARTTLS a client greets again.
    const std::size_t connections = server.events("ehlo").size();
    ASSERT_TRUE(test(config, nullptr, "ann@customer.test").ok);
    // One connection for the NOOP test and a second one for the message.
    EXPECT_EQ(server.events("ehlo").size(), connections + 2);
    const auto messages = server.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].envelope["rcpt_tos"], json::array({"ann@customer.test"}));
    EXPECT_NE(messages[0].data.find("Subject: Tallyvane test email"), std::string::npos);
    EXPECT_NE(messages[0].data.find("Your email settings work."), std::string::npos);
}

TEST_F(SmtpTest, AFailedConnectionTestSendsNoMessage) {
    // One server takes the connection but turns down NOOP, the other turns down the login even
    // with the right password.
    SmtpTestServer refusing({.noop_reply = "554 5.5.1 No thanks"});
    SmtpTestServer locked({.user = "shop", .password = "right", .refuse_auth = true});
    json blank = smtp_config(refusing);
    // A host of spaces is treated like an empty one and is refused as not set.
    blank["host"] = "  ";
    struct Case {
        json config;
        std::string password;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {blank, "", "SMTP host is not set. Configure email in Settings → Email."},
        {smtp_config(refusing), "",
         "Could not send email: The server did not accept the connection"},
        {smtp_config(locked, "none", "shop"), "right",
         "Could not send email: The server rejected your username or password."},
    };
    for (const Case& c : cases) {
        // The recipient is valid in each case, so the failed test alone keeps the message from
        // being sent.
        const auto reply = test(c.config, c.password, "ann@customer.test");
        EXPECT_FALSE(reply.ok);
        EXPECT_TRUE(reply.text.starts_with(c.refusal)) << reply.text;
    }
    EXPECT_TRUE(refusing.messages().empty());
    EXPECT_TRUE(locked.messages().empty());
}

TEST_F(SmtpTest, BlankUserNameTriesNoLogin) {
    SmtpTestServer server({.security = "tls"});
    // A password is given here without a user name, and it must not set off a login by itself.
    ASSERT_TRUE(test(smtp_config(server, "tls"), "unused").ok);
    EXPECT_TRUE(server.events("auth").empty());
}

}  // namespace
