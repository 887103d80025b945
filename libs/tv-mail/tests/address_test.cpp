/*
 * Tests the path of an address from a typed recipient field to a checked mailbox. Splitting and
 * joining work on plain strings and judge nothing; parse_mailbox is where an address is accepted
 * or refused. The tests are tables of inputs with their exact results, and a failing row prints
 * its input in most of them.
 */
#include "tv_mail/address.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tv_mail::parse_mailbox;
using tv_mail::split_recipients;

// Empty pieces are dropped, while order and duplicates are kept. Text that is no address passes
// through, because splitting does not validate.
TEST(SplitRecipients, CutsAtCommasSemicolonsAndLineFeedsAndTrims) {
    struct Case {
        std::string field;
        std::vector<std::string> expected;
    };
    // The CR of a CRLF pair is removed by trimming, not by cutting, and a no-break space (U+00A0)
    // is trimmed like an ordinary one.
    const std::vector<Case> cases = {
        {"a@x.com; b@y.com\n", {"a@x.com", "b@y.com"}},
        {", ;", {}},
        {"", {}},
        {"a@x.com\r\nb@y.com\r\n", {"a@x.com", "b@y.com"}},
        {" a@x.com ,\tb@y.com;\u00a0c@z.com\u00a0", {"a@x.com", "b@y.com", "c@z.com"}},
        {"a@x.com,,\n\n;b@y.com", {"a@x.com", "b@y.com"}},
        {"not an address", {"not an address"}},
        {"a@x.com, a@x.com", {"a@x.com", "a@x.com"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(split_recipients(c.field), c.expected) << c.field;
}

TEST(JoinRecipients, JoinsWithCommaAndSpace) {
    EXPECT_EQ(tv_mail::join_recipients({}), "");
    EXPECT_EQ(tv_mail::join_recipients({"a@x.com"}), "a@x.com");
    EXPECT_EQ(tv_mail::join_recipients({"a@x.com", "b@y.com"}), "a@x.com, b@y.com");
}

// The domain is kept as typed, and ascii_domain holds the form for the wire: "MÜNCHEN.de" stays in
// domain but becomes the lower-case "xn--mnchen-3ya.de" there. Address literals keep their
// brackets in both.
TEST(ParseMailbox, AcceptsAddressesAndKeepsThemTrimmed) {
    struct Case {
        std::string address;
        std::string local;
        std::string domain;
        std::string ascii_domain;
    };
    // An @ inside a quoted local part does not end it, so "a@b" in quotes is one local part. The
    // last row sits on the limit of 64 characters; the refusal test has 65.
    const std::vector<Case> cases = {
        {"  anna@example.com  ", "anna", "example.com", "example.com"},
        {"first.last+tag@sub.example.co.uk", "first.last+tag", "sub.example.co.uk",
         "sub.example.co.uk"},
        {"\"john doe\"@example.com", "\"john doe\"", "example.com", "example.com"},
        {"\"a@b\"@example.com", "\"a@b\"", "example.com", "example.com"},
        {"\"say \\\"hi\\\"\"@example.com", "\"say \\\"hi\\\"\"", "example.com", "example.com"},
        {"anna@bücher.de", "anna", "bücher.de", "xn--bcher-kva.de"},
        {"anna@MÜNCHEN.de", "anna", "MÜNCHEN.de", "xn--mnchen-3ya.de"},
        {"anna@127.0.0.1", "anna", "127.0.0.1", "127.0.0.1"},
        {"anna@[192.0.2.1]", "anna", "[192.0.2.1]", "[192.0.2.1]"},
        {"anna@[IPv6:2001:db8::1]", "anna", "[IPv6:2001:db8::1]", "[IPv6:2001:db8::1]"},
        {"anna@localhost", "anna", "localhost", "localhost"},
        {"jörg@example.com", "jörg", "example.com", "example.com"},
        {std::string(64, 'a') + "@example.com", std::string(64, 'a'), "example.com", "example.com"},
    };
    for (const Case& c : cases) {
        auto mailbox = parse_mailbox(std::nullopt, c.address);
        // The streamed text is evaluated only when the assertion fails, so error() is not called
        // on a mailbox that holds a value. ASSERT also stops before the dereferences below.
        ASSERT_TRUE(mailbox) << c.address << ": " << mailbox.error().text();
        EXPECT_EQ(mailbox->local_part, c.local) << c.address;
        EXPECT_EQ(mailbox->domain, c.domain) << c.address;
        EXPECT_EQ(mailbox->ascii_domain, c.ascii_domain) << c.address;
        EXPECT_EQ(mailbox->name, std::nullopt);
    }
}

// The message repeats the input untrimmed, control characters included, so " anna@ " keeps both of
// its spaces.
TEST(ParseMailbox, RefusesWithTheAddressExactlyAsPassed) {
    // Line breaks and control characters are refused even inside quotes, since the address ends up
    // on a header line. The domain rows cover empty labels, hyphens at a label's edge, a label of
    // 64 characters, a trailing dot and bytes that are not UTF-8.
    const std::vector<std::string> cases = {
        "",
        "   ",
        "anna.example.com",
        "@example.com",
        "anna@",
        " anna@ ",
        "an na@example.com",
        ".anna@example.com",
        "anna.@example.com",
        "an..na@example.com",
        std::string(65, 'a') + "@example.com",
        "anna@exa mple.com",
        "anna@-example.com",
        "anna@example-.com",
        "anna@example..com",
        "anna@example.com.",
        "anna@exam_ple.com",
        "anna@[300.1.1.1]",
        "anna@" + std::string(64, 'a') + ".com",
        "anna@example.com\r\nBcc: victim@example.com",
        "anna\n@example.com",
        "anna@exa\tmple.com",
        "an\x7fna@example.com",
        "an\u0085na@example.com",
        "\"an\nna\"@example.com",
        "\"anna\x01\"@example.com",
        "\"jörg\"@example.com",
        "\"anna\"\"@example.com",
        "\"anna\\\"@example.com",
        "anna@exa\xff.com",
        "anna@☃.invalid-\u2029",
    };
    for (const std::string& address : cases) {
        auto mailbox = parse_mailbox(std::nullopt, address);
        ASSERT_FALSE(mailbox) << address;
        EXPECT_EQ(mailbox.error(),
                  tv_mail::MailError::message("Invalid email address: " + address));
    }
}

TEST(ParseMailbox, DisplayNameIsTrimmedAndBlankMeansNone) {
    struct Case {
        std::optional<std::string_view> name;
        std::optional<std::string> expected;
    };
    // A line break between words leaves one space, but adds none where spaces already stand: "Ada
    // \r\n Lovelace" keeps just its two. Trimming also reaches spaces and controls at the ends.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"  Acme Ltd ", "Acme Ltd"},
        // A name stays on its header line: line breaks and other controls go.
        {"Ünïcode\r\nName", "Ünïcode Name"},
        {"Ada\u2028Lovelace", "Ada Lovelace"},
        {"Ada \r\n Lovelace", "Ada  Lovelace"},
        {" \tAcme\x7F Ltd\xC2\x85\n", "Acme Ltd"},
    };
    for (const Case& c : cases) {
        auto mailbox = parse_mailbox(c.name, "billing@acme.test");
        ASSERT_TRUE(mailbox);
        EXPECT_EQ(mailbox->name, c.expected);
        EXPECT_EQ(mailbox->address(), "billing@acme.test");
    }
}

}  // namespace
