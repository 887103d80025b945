// Sending and the connection test against the local aiosmtpd server.
#include "tv_mail/smtp.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "mime_reader.hpp"
#include "smtp_test_server.hpp"
#include "tv_certs/root_certificates.hpp"

namespace {

using tv_mail::MailError;
using tv_mail::OutgoingEmail;
using tv_mail::SmtpConfig;
using tv_test::SmtpServerOptions;
using tv_test::SmtpTestServer;

// Several tests call this and may run alone or in any order, so call_once adds the authority a
// single time per process. A failed ASSERT_TRUE leaves only the lambda: the calling test records
// the failure and goes on.
void trust_test_authority() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto added = tv_certs::add_test_authority_file(tv_test::test_certificates() / "ca.pem");
        ASSERT_TRUE(added) << added.error();
    });
}

// Leaves the user name unset, so nobody logs in unless a test fills it in. The default "none" fits
// a server started with default options. The host is the numeric loopback address, which is also
// the name a certificate is checked against.
SmtpConfig config_for(const SmtpTestServer& server, std::string security = "none") {
    SmtpConfig config;
    config.host = "127.0.0.1";
    config.port = server.port();
    config.security = std::move(security);
    config.from_name = "Acme Ltd";
    config.from_email = "billing@acme.test";
    return config;
}

// One recipient, a text and one attachment. The delivery test counts on this shape: it expects
// exactly two MIME parts, with the bytes %PDF as the second.
OutgoingEmail short_email() {
    OutgoingEmail email;
    email.to = {"anna@customer.test"};
    email.subject = "Invoice INV-0001";
    email.body = "Hi Anna";
    email.attachments.push_back({"INV-0001.pdf", "application/pdf", {'%', 'P', 'D', 'F'}});
    return email;
}

// A port on this machine where nothing listens. Its number never holds 535,
// the reply code that makes a failure read as a refused password.
std::uint16_t closed_port() {
    while (true) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        // The braces zero the port too, and binding to port 0 makes the system choose a free one.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        // The chosen number is known only after bind, so it is read back from the socket. The
        // socket never listens, so a connection to the port is refused once it is closed.
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
        close(fd);
        const std::uint16_t port = ntohs(addr.sin_port);
        // For example 53512 starts with 535 and is drawn again, while 40000 is returned.
        if (std::to_string(port).find("535") == std::string::npos)
            return port;
    }
}

// A closed port whose number holds 535.
std::uint16_t closed_port_holding_535() {
    // Here the number matters, so the system cannot choose it: fixed candidates are tried in turn
    // until one binds. They lie above 1023, so binding needs no special rights.
    for (const std::uint16_t port : {5350, 15350, 25350, 35350, 45350, 53500, 53501, 53502}) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(port);
        // A successful bind shows that nobody holds the port; without a listen call it still
        // refuses connections.
        const bool free = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        close(fd);
        if (free)
            return port;
    }
    // ADD_FAILURE and not FAIL, since FAIL returns without a value and so works only in void
    // functions.
    ADD_FAILURE() << "no free port holding 535";
    return 0;
}

// Builds the expected error through the same friendly_smtp_error the library offers, so a test
// that uses it checks the raw reason handed in. The friendly wording itself is pinned by the tests
// that compare display() with literal text.
MailError send_failure(std::string text) {
    return MailError::send(tv_mail::friendly_smtp_error(text));
}

TEST(SmtpTransport, TakesItsSettingsFromTheConfig) {
    SmtpConfig config;
    // The blanks around the host must be gone from transport->host() below.
    config.host = "  smtp.example.com\t";
    struct Case {
        std::string security;
        std::uint16_t port;
        tv_mail::TlsMode tls;
        std::uint16_t used_port;
    };
    // Port 0 stands for the default, 587 under STARTTLS; any other number here is kept, as 2525
    // is. Security names match by exact case: "TLS" and the empty text both end as STARTTLS, not
    // as implicit TLS or plain text.
    const std::vector<Case> cases = {
        {"tls", 465, tv_mail::TlsMode::Implicit, 465},
        {"none", 25, tv_mail::TlsMode::None, 25},
        {"starttls", 0, tv_mail::TlsMode::StartTls, 587},
        {"TLS", 2525, tv_mail::TlsMode::StartTls, 2525},
        {"", 0, tv_mail::TlsMode::StartTls, 587},
    };
    for (const Case& c : cases) {
        config.security = c.security;
        config.port = c.port;
        auto transport = tv_mail::smtp_transport(config, "secret");
        ASSERT_TRUE(transport) << transport.error().text();
        EXPECT_EQ(transport->tls(), c.tls) << c.security;
        EXPECT_EQ(transport->port(), c.used_port) << c.security;
        EXPECT_EQ(transport->host(), "smtp.example.com");
        // A password was given but no user name, and that alone must not lead to a login.
        EXPECT_FALSE(transport->authenticates());
    }
    // The user name decides: with one set, the transport logs in even when the password is empty.
    config.username = "  me@example.com ";
    EXPECT_TRUE(tv_mail::smtp_transport(config, "")->authenticates());
    EXPECT_FALSE(tv_mail::smtp_transport(config, "")->client_name().empty());
}

TEST(SmtpTransport, RefusesABlankOrUnusableHost) {
    SmtpConfig config;
    // A host of nothing but spaces and tabs counts as not set, the same as an empty one.
    for (std::string host : {"", "  \t "}) {
        config.host = host;
        EXPECT_EQ(tv_mail::smtp_transport(config, "").error(),
                  MailError::message("SMTP host is not set. Configure email in Settings → Email."));
    }
    // A port, a space or a path inside the host makes it invalid. The message repeats the host, so
    // the user sees which text was refused.
    for (std::string host : {"smtp.example.com:25", "smtp example.com", "smtp.example.com/x"}) {
        config.host = host;
        EXPECT_EQ(tv_mail::smtp_transport(config, "").error(),
                  MailError::message("SMTP host is not valid: " + host));
    }
}

TEST(SendEmail, DeliversThroughEachSecurityModeAndLoginMechanism) {
    trust_test_authority();
    struct Case {
        std::string server_security;
        std::string security;
        std::string mechanisms;
        std::string used;
    };
    // When the server offers both mechanisms PLAIN is used, and LOGIN only when it stands alone.
    // The fourth row uses an unknown security name to show that it really upgrades the connection
    // with STARTTLS.
    const std::vector<Case> cases = {
        {"plain", "none", "PLAIN,LOGIN", "PLAIN"},
        {"plain", "none", "LOGIN", "LOGIN"},
        {"starttls", "starttls", "PLAIN,LOGIN", "PLAIN"},
        {"starttls", "anything else", "LOGIN", "LOGIN"},
        {"tls", "tls", "PLAIN,LOGIN", "PLAIN"},
        {"tls", "tls", "LOGIN", "LOGIN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server_security + " " + c.mechanisms);
        SmtpServerOptions options;
        options.security = c.server_security;
        options.mechanisms = c.mechanisms;
        options.user = "billing@acme.test";
        // The outer blanks, the colon and the non-ASCII letters belong to the password. It must
        // reach the server unchanged, unlike the host and user name below, whose blanks are
        // trimmed.
        options.password = " pä ss:wörd ";
        SmtpTestServer server(options);
        SmtpConfig config = config_for(server, c.security);
        config.host = " 127.0.0.1 ";
        config.username = " billing@acme.test ";

        auto sent = tv_mail::send_email(config, " pä ss:wörd ", short_email());
        ASSERT_TRUE(sent) << sent.error().display();

        auto messages = server.messages();
        // ASSERT and not EXPECT, because the next lines index into the vector and must not run
        // when it is empty.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].envelope["mail_from"], "billing@acme.test");
        // The login arrives without the blanks that config.username carries.
        EXPECT_EQ(messages[0].envelope["login"], "billing@acme.test");
        auto parts = tv_test::mime::parts(tv_test::mime::parse_entity(messages[0].data));
        ASSERT_EQ(parts.size(), 2u);
        EXPECT_EQ(tv_test::mime::content(parts[1]), "%PDF");

        auto logins = server.events("auth");
        ASSERT_EQ(logins.size(), 1u);
        EXPECT_EQ(logins[0]["mechanism"], c.used);
        auto greetings = server.events("ehlo");
        // Under STARTTLS the client greets twice, once in plain text and again after the upgrade,
        // since what the server said before it no longer counts. The other modes greet once.
        ASSERT_EQ(greetings.size(), c.server_security == "starttls" ? 2u : 1u);
        // back() is the last greeting, the one in force for the login and the message. Under
        // STARTTLS the first greeting is still unencrypted, so checking that one would give the
        // wrong answer.
        EXPECT_EQ(greetings.back()["tls"], c.server_security != "plain");
        EXPECT_EQ(greetings.back()["host"], tv_mail::smtp_transport(config, "")->client_name());
    }
}

TEST(SendEmail, RejectedLoginGivesTheServersReplyInsideTheAdvice) {
    SmtpServerOptions options;
    options.refuse_auth = true;
    options.user = "u";
    SmtpTestServer server(options);
    SmtpConfig config = config_for(server);
    config.username = "u";
    auto sent = tv_mail::send_email(config, "wrong", short_email());
    ASSERT_FALSE(sent);
    // Three layers show here: the prefix added by display(), the advice for a refused password,
    // and the server's own reply in parentheses.
    EXPECT_EQ(sent.error().display(),
              "Could not send email: The server rejected your username or password. Many "
              "providers require an app password. (535 5.7.8 Authentication credentials invalid)");
    // No MAIL command may follow a refused login.
    EXPECT_TRUE(server.events("mail").empty());
}

TEST(SendEmail, StopsBeforeTheEnvelopeWhenTheServerOffersNoPasswordLogin) {
    SmtpServerOptions options;
    // The server still answers the greeting but does not offer AUTH in it.
    options.hide_auth = true;
    options.user = "u";
    options.password = "p";
    SmtpTestServer server(options);
    SmtpConfig config = config_for(server);
    config.username = "u";
    auto sent = tv_mail::send_email(config, "p", short_email());
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error(), MailError::send(std::string(tv_mail::NO_PASSWORD_LOGIN)));
    // One greeting shows that the connection was made and the sending stopped on what the server
    // offered, not on an earlier failure.
    EXPECT_EQ(server.events("ehlo").size(), 1u);
    EXPECT_TRUE(server.events("mail").empty());
    EXPECT_TRUE(server.messages().empty());

    // Without a user name the same server is fine: nobody logs in.
    config.username = "  ";
    EXPECT_TRUE(tv_mail::send_email(config, "p", short_email()));
    // Covers both sendings, as the server collects its events over its whole life.
    EXPECT_TRUE(server.events("auth").empty());
}

TEST(SendEmail, StartTlsThatTheServerDoesNotOfferSendsNothing) {
    // With default options the server offers no STARTTLS, while the config asks for it. The
    // sending must fail here and not fall back to plain text.
    SmtpTestServer server;
    auto sent = tv_mail::send_email(config_for(server, "starttls"), "", short_email());
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error().kind(), MailError::Kind::Send);
    EXPECT_THAT(sent.error().text(), testing::HasSubstr("STARTTLS"));
    EXPECT_TRUE(server.events("mail").empty());
}

TEST(SendEmail, RefusesCertificatesForAnotherNameOrFromAnUnknownAuthority) {
    // With the test authority trusted, the wrong-name certificate can fail only for its name. The
    // unknown-ca one must still fail for its issuer.
    trust_test_authority();
    struct Case {
        std::string certificate;
        std::string security;
        std::string text;
    };
    const std::vector<Case> cases = {
        // libcurl 8.14 names an address "ipv4 address" where 7.88 says "host name".
        {"wrong-name", "tls", "no alternative certificate subject name matches target"},
        {"wrong-name", "starttls", "no alternative certificate subject name matches target"},
        {"unknown-ca", "tls", "unable to get local issuer certificate"},
        {"unknown-ca", "starttls", "unable to get local issuer certificate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.certificate + " " + c.security);
        SmtpServerOptions options;
        options.security = c.security;
        options.certificate = c.certificate;
        SmtpTestServer server(options);
        auto sent = tv_mail::send_email(config_for(server, c.security), "", short_email());
        ASSERT_FALSE(sent);
        EXPECT_EQ(sent.error().kind(), MailError::Kind::Send);
        EXPECT_THAT(sent.error().text(), testing::HasSubstr(c.text));
        // Only the name mismatch says what was expected, so the quoted target is checked just for
        // those rows.
        if (c.certificate == "wrong-name") {
            EXPECT_THAT(sent.error().text(), testing::HasSubstr("'127.0.0.1'"));
        }
        // The handshake failed, so neither sender nor recipient may have been told to the server,
        // under STARTTLS as well.
        EXPECT_TRUE(server.events("mail").empty());
    }
}

TEST(SendEmail, EnvelopeGivesToThenCcThenTheBlindCopyEachAddressOnce) {
    SmtpTestServer server;
    SmtpConfig config = config_for(server);
    // Adds the sender's address as a blind copy. It already stands in To below, so it must not be
    // given a second time.
    config.bcc_self = true;
    OutgoingEmail email = short_email();
    email.to = {"anna@customer.test", "billing@acme.test"};
    // Named again in Cc (the domain in another case), and the sender's own copy.
    email.cc = {"boss@customer.test", "anna@CUSTOMER.test", "Anna@customer.test"};
    ASSERT_TRUE(tv_mail::send_email(config, "", email));

    std::vector<std::string> rcpt;
    for (const auto& e : server.events("rcpt"))
        rcpt.push_back(e["address"]);
    // A local part in another case may be another mailbox: it is kept.
    EXPECT_THAT(rcpt, testing::ElementsAre("anna@customer.test", "billing@acme.test",
                                           "boss@customer.test", "Anna@customer.test"));
    auto messages = server.messages();
    ASSERT_EQ(messages.size(), 1u);
    // Searches the raw message, so the blind copy is not betrayed by a header anywhere in it.
    EXPECT_EQ(messages[0].data.find("Bcc:"), std::string::npos);
    EXPECT_EQ(tv_test::mime::parse_entity(messages[0].data).value("To"),
              "anna@customer.test, billing@acme.test");
}

// Line breaks typed into the name or the subject once started new header lines.
TEST(SendEmail, SingleLineFieldsLoseTheirControlCharacters) {
    SmtpTestServer server;
    SmtpConfig config = config_for(server);
    // Holds a CR LF pair, DEL and, as C2 85, the next-line character U+0085. The pair becomes one
    // space, DEL leaves the single space beside it, and the last one vanishes without a trailing
    // space.
    config.from_name = "Acme\r\nBcc: all@rivals.test\x7F Ltd\xC2\x85";
    OutgoingEmail email = short_email();
    // Here a tab turns into a space, and the line separator U+2028 (E2 80 A8) merges with the
    // space after it. The control character at the end is dropped.
    email.subject = "Invoice\r\nINV-0001\tfor Ann\xE2\x80\xA8 & Co\x01";
    ASSERT_TRUE(tv_mail::send_email(config, "", email));
    auto messages = server.messages();
    ASSERT_EQ(messages.size(), 1u);
    const auto message = tv_test::mime::parse_entity(messages[0].data);
    // The typed "Bcc:" survives as plain text inside the name, which is quoted because it holds a
    // colon and an at sign.
    EXPECT_EQ(message.value("From"), "\"Acme Bcc: all@rivals.test Ltd\" <billing@acme.test>");
    EXPECT_EQ(message.value("Subject"), "Invoice INV-0001 for Ann & Co");
    EXPECT_EQ(message.find("Bcc"), nullptr);
    // Only the one address in To is a recipient; the one typed into the name gets no RCPT TO.
    EXPECT_THAT(server.events("rcpt"), testing::SizeIs(1));
}

// Each refusal in the server's own words: libcurl's QUIT afterwards ("221 Bye")
// is not the reason.
TEST(SendEmail, ARefusedSenderOrRecipientGivesTheRefusingReply) {
    struct Case {
        const char* name;
        SmtpServerOptions options;
        std::string text;
    };
    // Each row sets one option and leaves the others at their defaults, so a single command is
    // refused.
    const Case cases[] = {
        {"recipient",
         {.refuse_rcpt = {"ada@example.com"}},
         "550 5.1.1 <ada@example.com>: Recipient address rejected: User unknown"},
        {"sender",
         {.refuse_mail = true},
         "553 5.7.1 <billing@acme.test>: Sender address rejected: not owned by user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpTestServer server(c.options);
        OutgoingEmail email = short_email();
        // Must be the address that refuse_rcpt names, or the first row would be delivered. In the
        // second row the sender is refused whatever the recipient.
        email.to = {"ada@example.com"};
        auto sent = tv_mail::send_email(config_for(server), "", email);
        ASSERT_FALSE(sent);
        // These replies pass through as they are, without the advice that a refused login or
        // connection gets.
        EXPECT_EQ(sent.error(), MailError::send(c.text));
        EXPECT_EQ(sent.error().display(), "Could not send email: " + c.text);
        EXPECT_TRUE(server.messages().empty());
    }
}

// A server that took the message and never answers its final dot once kept
// the sending waiting for good, then for twice the limit: libcurl kept the
// silent connection and said QUIT on it, waiting as long again. One silent
// after MAIL FROM, RCPT TO or DATA was still given twice the limit: libcurl
// said QUIT on the connection it had given up and waited for the answer. One
// that keeps sending lines of an answer that never ends is given as long.
TEST(SendEmail, AServerThatStopsAnsweringEndsTheSendingAtTheLimit) {
    constexpr std::chrono::seconds LIMIT(2);
    // The limit outlives this test, so the destructor puts the normal one back. It does so too
    // when an ASSERT leaves the test early; otherwise later tests would run with two seconds.
    struct ShortLimit {
        ShortLimit() { tv_mail::set_progress_limit(LIMIT); }
        ~ShortLimit() { tv_mail::set_progress_limit(tv_mail::PROGRESS_LIMIT); }
    } limit;
    trust_test_authority();
    struct Case {
        const char* what;
        SmtpServerOptions options;
        const char* last_step;  // the last step the server saw
        std::size_t messages;   // taken by the server
    };
    // The first four rows stop before the message is handed over, so the server holds none. In the
    // last two it has taken the message and only its answer is lacking, so the sending fails
    // although one message is there.
    const Case cases[] = {
        {"silent at MAIL FROM", {.silent_at = "mail"}, "mail", 0},
        {"silent at RCPT TO", {.silent_at = "rcpt"}, "rcpt", 0},
        {"silent at DATA", {.silent_at = "data"}, "data_command", 0},
        {"silent at DATA, over STARTTLS",
         {.security = "starttls", .silent_at = "data"},
         "data_command",
         0},
        {"silent after the final dot", {.silent_after_data = true}, "data", 1},
        {"dripping after the final dot", {.drip_after_data = true}, "data", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Started before the clock, so that the server's own start does not count as waiting.
        SmtpTestServer server(c.options);
        const auto start = std::chrono::steady_clock::now();
        // The server calls its unencrypted mode "plain" and the config calls it "none"; the other
        // names are the same on both sides.
        auto sent = tv_mail::send_email(
            config_for(server, c.options.security == "plain" ? "none" : c.options.security), "",
            short_email());
        const auto waited = std::chrono::steady_clock::now() - start;
        // Waiting for QUIT's answer would take a whole limit more.
        EXPECT_GE(waited, LIMIT);
        EXPECT_LT(waited, 2 * LIMIT);
        ASSERT_FALSE(sent);
        EXPECT_EQ(sent.error().display(), "Could not send email: the server stopped answering");
        EXPECT_EQ(server.messages().size(), c.messages);
        std::vector<std::string> steps;
        // The end of the connection is an event as well, but not a step of the dialogue, so it is
        // left out. A command sent after the silent step would become the last entry and fail the
        // comparison below.
        for (const auto& event : server.events())
            if (event["event"] != "closed")
                steps.push_back(event["event"]);
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.back(), c.last_step);
    }
}

TEST(SendEmail, InputFailuresOpenNoConnection) {
    // One server serves all the rows, so the check after the loop covers them together.
    SmtpTestServer server;
    struct Case {
        std::string name;
        std::string host;
        std::vector<std::string> to;
        std::string error;
    };
    // The recipients are checked before the host: the third row has both wrong and reports the
    // address. These errors are plain messages, without the "Could not send email" kind.
    const std::vector<Case> cases = {
        {"no recipient", "127.0.0.1", {}, "No recipient email address"},
        {"bad recipient", "127.0.0.1", {"anna"}, "Invalid email address: anna"},
        {"bad recipient before blank host", " ", {"anna"}, "Invalid email address: anna"},
        {"blank host",
         " ",
         {"anna@customer.test"},
         "SMTP host is not set. Configure email in Settings → Email."},
    };
    for (const Case& c : cases) {
        SmtpConfig config = config_for(server);
        config.host = c.host;
        OutgoingEmail email = short_email();
        email.to = c.to;
        auto sent = tv_mail::send_email(config, "", email);
        ASSERT_FALSE(sent) << c.name;
        EXPECT_EQ(sent.error(), MailError::message(c.error)) << c.name;
    }
    // Without a name events() gives the whole record, so even a greeting would show here.
    EXPECT_TRUE(server.events().empty());
}

// The failure as the system gives it, without the host and port: a port such
// as 5350 holds 535 and once read as a refused password.
TEST(SendEmail, RefusedConnectionReadsAsTheSystemSaysIt) {
    // Both ports must give the same text. The second would read as a refused password if the port
    // number got into the text that is searched for 535.
    for (const std::uint16_t port : {closed_port(), closed_port_holding_535()}) {
        SCOPED_TRACE(port);
        SmtpConfig config;
        config.host = "127.0.0.1";
        config.port = port;
        config.security = "none";
        config.from_email = "billing@acme.test";
        auto sent = tv_mail::send_email(config, "", short_email());
        ASSERT_FALSE(sent);
        // The raw reason must be exactly these two words; the display below then shows the advice
        // on reaching the server, not the one on passwords.
        EXPECT_EQ(sent.error(), send_failure("Connection refused"));
        EXPECT_EQ(sent.error().display(),
                  "Could not send email: Could not reach the mail server. Check the host, port and "
                  "security setting. (Connection refused)");
    }
}

TEST(TestSmtpConnection, LogsInAndAsksForNoop) {
    trust_test_authority();
    // These are the server's names for its modes; "plain" is turned into "none" for the config
    // below.
    for (std::string security : {"plain", "starttls", "tls"}) {
        SCOPED_TRACE(security);
        SmtpServerOptions options;
        options.security = security;
        options.user = "u";
        options.password = "p";
        SmtpTestServer server(options);
        SmtpConfig config = config_for(server, security == "plain" ? "none" : security);
        config.username = "u";
        config.from_email = "not an address";  // the test does not use the sender
        auto tested = tv_mail::test_smtp_connection(config, "p");
        ASSERT_TRUE(tested) << tested.error().display();
        // One login, one NOOP and no MAIL: the test proves that the settings work without starting
        // a message.
        EXPECT_EQ(server.events("auth").size(), 1u);
        EXPECT_EQ(server.events("noop").size(), 1u);
        EXPECT_TRUE(server.events("mail").empty());
    }
}

TEST(TestSmtpConnection, FailuresOfTheConnectionAndOfNoop) {
    SmtpServerOptions refusing;
    // A refused NOOP gives a fixed sentence; the server's own words do not appear in it.
    refusing.noop_reply = "502 5.5.1 Not today";
    SmtpTestServer noop_refused(refusing);
    EXPECT_EQ(tv_mail::test_smtp_connection(config_for(noop_refused), "").error(),
              MailError::send("The server did not accept the connection"));

    SmtpServerOptions no_login;
    no_login.hide_auth = true;
    SmtpTestServer silent(no_login);
    SmtpConfig config = config_for(silent);
    config.username = "u";
    EXPECT_EQ(tv_mail::test_smtp_connection(config, "p").error(),
              MailError::send(std::string(tv_mail::NO_PASSWORD_LOGIN)));
    // The connection test stops at the missing login just as sending does, before it asks for
    // NOOP.
    EXPECT_TRUE(silent.events("noop").empty());

    SmtpServerOptions refused_login;
    refused_login.refuse_auth = true;
    SmtpTestServer refuses(refused_login);
    // Replaces the whole config, so the user name has to be set again.
    config = config_for(refuses);
    config.username = "u";
    EXPECT_EQ(tv_mail::test_smtp_connection(config, "p").error(),
              send_failure("535 5.7.8 Authentication credentials invalid"));
    EXPECT_TRUE(refuses.events("noop").empty());

    // Only the port changes. The connection fails before any login, so the user name left in the
    // config plays no part.
    config.port = closed_port();
    EXPECT_EQ(tv_mail::test_smtp_connection(config, "p").error(),
              send_failure("Connection refused"));
}

}  // namespace
