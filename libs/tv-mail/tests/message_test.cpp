/*
 * Tests the building of a complete email from settings and an outgoing message. Most tests start
 * from the same two fixtures, change the few fields they are about, call prepare_message with a
 * fixed time and read the resulting text back with the MIME reader. Headers and parts are thus
 * compared as a mail client would see them, while the injection test also searches the raw text.
 * Envelope sender and recipients are checked apart from the headers, because the two may differ.
 */
#include "tv_mail/message.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "mime_reader.hpp"

namespace {

using tv_mail::EmailAttachment;
using tv_mail::MailError;
using tv_mail::OutgoingEmail;
using tv_mail::SmtpConfig;
namespace reader = tv_test::mime;

// A fixed time makes the Date header predictable.
const auto NOW = std::chrono::sys_days{std::chrono::January / 15 / 2025} + std::chrono::hours(14);

// Leaves reply_to, bcc_self and the other members at their defaults, so tests set only what they
// need.
SmtpConfig acme() {
    SmtpConfig config;
    config.host = "smtp.acme.test";
    config.from_name = "Acme Ltd";
    config.from_email = "billing@acme.test";
    return config;
}

// The attachment holds a line feed, a zero byte and 0xFF, so content that is treated as text or as
// a C string would not come back whole.
OutgoingEmail invoice_email() {
    OutgoingEmail email;
    email.to = {"anna@customer.test"};
    email.subject = "Invoice INV-0001 from Acme Ltd";
    email.body = "Hi Anna,\n\nPlease find attached invoice INV-0001.\n\nKind regards,\nAcme Ltd";
    email.attachments.push_back({"Invoice INV-0001 - Anna.pdf",
                                 "application/pdf",
                                 {'%', 'P', 'D', 'F', '-', '1', '.', '7', '\n', 0, 0xFF}});
    return email;
}

// A fatal ASSERT cannot be used in a function that returns a value. On failure this records the
// error and parses a blank message instead, so the caller's checks fail without dereferencing an
// empty result.
reader::Entity written(const SmtpConfig& config, const OutgoingEmail& email) {
    auto message = tv_mail::prepare_message(config, email, NOW);
    EXPECT_TRUE(message) << message.error().text();
    return reader::parse_entity(message ? message->text : "\r\n\r\n");
}

std::vector<std::string> header_names(const reader::Entity& entity) {
    std::vector<std::string> names;
    for (const auto& h : entity.headers)
        names.push_back(h.name);
    return names;
}

TEST(PrepareMessage, WritesTheHeadersInTheirOrderAndNothingElse) {
    auto config = acme();
    config.reply_to = "accounts@acme.test";
    auto email = invoice_email();
    email.cc = {"boss@customer.test", "ap@customer.test"};
    const auto entity = written(config, email);
    // ElementsAre demands exactly these names in this order, so an extra header fails the test as
    // well.
    EXPECT_THAT(header_names(entity),
                testing::ElementsAre("From", "Subject", "Reply-To", "To", "Cc", "MIME-Version",
                                     "Date", "Content-Type"));
    EXPECT_EQ(entity.value("From"), "Acme Ltd <billing@acme.test>");
    EXPECT_EQ(entity.value("Subject"), "Invoice INV-0001 from Acme Ltd");
    EXPECT_EQ(entity.value("Reply-To"), "accounts@acme.test");
    EXPECT_EQ(entity.value("To"), "anna@customer.test");
    EXPECT_EQ(entity.value("Cc"), "boss@customer.test, ap@customer.test");
    EXPECT_EQ(entity.value("MIME-Version"), "1.0");
    EXPECT_EQ(entity.value("Date"), "Wed, 15 Jan 2025 14:00:00 +0000");
    // Only the start is compared, since the rest of the boundary differs from message to message.
    EXPECT_TRUE(entity.value("Content-Type").starts_with("multipart/mixed; boundary=\"=_"));
}

// A value of spaces alone counts as blank. Without a name, From is the bare address with no angle
// brackets.
TEST(PrepareMessage, OptionalHeadersAreLeftOutWhenBlank) {
    auto config = acme();
    config.from_name = "   ";
    config.reply_to = "  ";
    const auto entity = written(config, invoice_email());
    EXPECT_THAT(header_names(entity), testing::ElementsAre("From", "Subject", "To", "MIME-Version",
                                                           "Date", "Content-Type"));
    EXPECT_EQ(entity.value("From"), "billing@acme.test");
}

TEST(PrepareMessage, BodyIsTheTextPartThenEachAttachmentInOrder) {
    auto email = invoice_email();
    // An empty content type and one that does not parse both fall back to
    // application/octet-stream; a valid one is trimmed and keeps its parameters.
    email.attachments.push_back({"notes.txt", "", {'h', 'i'}});
    email.attachments.push_back({"Überweisung.bin", "not a type", {1, 2, 3}});
    email.attachments.push_back({"data.csv", " text/csv; charset=utf-8 ", {'a', ',', 'b'}});
    const auto parts = reader::parts(written(acme(), email));
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts[0].value("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(reader::content(parts[0]), email.body);
    EXPECT_EQ(parts[1].value("Content-Type"), "application/pdf");
    EXPECT_EQ(parts[1].parameter("Content-Disposition", "filename"), "Invoice INV-0001 - Anna.pdf");
    // The explicit length is needed because the data contains a zero byte, at which the string
    // would otherwise end: 9 bytes up to the line feed, then 0 and 0xFF make 11.
    EXPECT_EQ(reader::content(parts[1]), std::string("%PDF-1.7\n\0\xFF", 11));
    EXPECT_EQ(parts[2].value("Content-Type"), "application/octet-stream");
    EXPECT_EQ(parts[3].value("Content-Type"), "application/octet-stream");
    EXPECT_EQ(parts[3].value("Content-Disposition"),
              "attachment; filename*=utf-8''%C3%9Cberweisung.bin");
    EXPECT_EQ(parts[3].parameter("Content-Disposition", "filename"), "Überweisung.bin");
    EXPECT_EQ(parts[4].value("Content-Type"), "text/csv; charset=utf-8");
    EXPECT_EQ(reader::content(parts[4]), "a,b");
}

// The structure does not depend on the number of attachments, and an empty body still gets its own
// part.
TEST(PrepareMessage, WithoutAttachmentsIsStillMultipartWithOneTextPart) {
    auto email = invoice_email();
    email.attachments.clear();
    email.body = "";
    const auto entity = written(acme(), email);
    EXPECT_TRUE(entity.value("Content-Type").starts_with("multipart/mixed;"));
    const auto parts = reader::parts(entity);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(reader::content(parts[0]), "");
}

// Puts line breaks in each field that a header is built from. The injected words may survive as
// plain text, but must not start a line, where a reader would take them for headers.
TEST(PrepareMessage, NoLineBreakFromInputReachesTheHeaders) {
    auto config = acme();
    config.from_name = "Acme\r\nBcc: victim@evil.test";
    auto email = invoice_email();
    email.subject = "Hello\r\nBcc: victim@evil.test\nX-Injected: 1";
    email.attachments[0].file_name = "a\r\nX-Injected: 2.pdf";
    email.attachments[0].content_type = "application/pdf\r\nX-Injected: 3";
    auto message = tv_mail::prepare_message(config, email, NOW);
    ASSERT_TRUE(message);
    // Searched in the raw text, since a parser could hide a header that slipped in among the
    // parts.
    EXPECT_EQ(message->text.find("\nBcc"), std::string::npos);
    EXPECT_EQ(message->text.find("\nX-Injected"), std::string::npos);
    // Every line break in the message is a CRLF pair.
    for (std::size_t i = 0; i < message->text.size(); ++i) {
        if (message->text[i] == '\n') {
            ASSERT_TRUE(i > 0 && message->text[i - 1] == '\r') << "bare LF at " << i;
        }
    }

    // Parsing shows what became of each value, which the raw search cannot tell.
    const auto entity = reader::parse_entity(message->text);
    // The subject and the sender's name lose their line breaks.
    EXPECT_EQ(reader::decode_words(entity.value("Subject")),
              "Hello Bcc: victim@evil.test X-Injected: 1");
    // The name is quoted because of its colon, @ and dot, which may not stand bare in a display
    // name.
    EXPECT_EQ(reader::decode_words(entity.value("From")),
              "\"Acme Bcc: victim@evil.test\" <billing@acme.test>");
    const auto parts = reader::parts(entity);
    // The file name keeps its line break when decoded, as it travels percent-encoded and never
    // raw.
    EXPECT_EQ(parts[1].parameter("Content-Disposition", "filename"), "a\r\nX-Injected: 2.pdf");
    // A content type with a line break is not valid, so it is replaced as a whole rather than cut
    // short.
    EXPECT_EQ(parts[1].value("Content-Type"), "application/octet-stream");
}

// The sender is in To and is also added by bcc_self, yet appears once in the envelope, at its
// first position. International domains are written in their ASCII form both there and in the
// headers.
TEST(PrepareMessage, EnvelopeListsToThenCcThenTheBlindCopyEachOnce) {
    auto config = acme();
    config.bcc_self = true;
    auto email = invoice_email();
    email.to = {"anna@customer.test", "billing@acme.test"};
    email.cc = {"boss@bücher.test"};
    auto message = tv_mail::prepare_message(config, email, NOW);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->sender, "billing@acme.test");
    // The sender's own copy is already in To.
    EXPECT_THAT(message->recipients, testing::ElementsAre("anna@customer.test", "billing@acme.test",
                                                          "boss@xn--bcher-kva.test"));
    const auto entity = reader::parse_entity(message->text);
    // The blind copy belongs in the envelope alone; a Bcc header would show it to every recipient.
    EXPECT_EQ(entity.find("Bcc"), nullptr);
    EXPECT_EQ(entity.value("To"), "anna@customer.test, billing@acme.test");
    EXPECT_EQ(entity.value("Cc"), "boss@xn--bcher-kva.test");
}

// Each row has bad addresses in later fields too, where the order matters, so the expected error
// proves which check ran first: recipients present, sender, reply-to, To, then Cc.
TEST(PrepareMessage, ChecksAddressesInOrderAndReportsTheFirstFailure) {
    struct Case {
        std::string name;
        std::string from;
        std::optional<std::string> reply_to;
        std::vector<std::string> to;
        std::vector<std::string> cc;
        MailError error;
    };
    // Cc alone is not enough: with an empty To the first row fails before its bad sender is looked
    // at. In the second row the address is reported with its spaces, hence the two after the
    // colon.
    const std::vector<Case> cases = {
        {"no recipient, cc ignored",
         "bad",
         "bad",
         {},
         {"cc@x.test"},
         MailError::message("No recipient email address")},
        {"sender first",
         " bad ",
         "bad2",
         {"bad3"},
         {},
         MailError::message("Invalid email address:  bad ")},
        {"then reply-to",
         "a@x.test",
         "bad2",
         {"bad3"},
         {},
         MailError::message("Invalid email address: bad2")},
        {"then to, first bad one",
         "a@x.test",
         std::nullopt,
         {"ok@x.test", "bad3", "bad4"},
         {"bad5"},
         MailError::message("Invalid email address: bad3")},
        {"then cc",
         "a@x.test",
         std::nullopt,
         {"ok@x.test"},
         {"ok2@x.test", "bad5"},
         MailError::message("Invalid email address: bad5")},
    };
    for (const Case& c : cases) {
        // Built anew for each row, so nothing carries over from the one before.
        SmtpConfig config = acme();
        config.from_email = c.from;
        config.reply_to = c.reply_to;
        OutgoingEmail email = invoice_email();
        email.to = c.to;
        email.cc = c.cc;
        auto message = tv_mail::prepare_message(config, email, NOW);
        ASSERT_FALSE(message) << c.name;
        EXPECT_EQ(message.error(), c.error) << c.name;
    }
}

}  // namespace
