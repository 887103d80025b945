/*
 * Tests how raw SMTP failure texts become messages for the user. A recognised failure is wrapped
 * in advice with the received text in parentheses, and an unrecognised one is passed on untouched.
 */
#include "tv_mail/error.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Both advice texts end in an open parenthesis; the test appends the failure and the closing one.
constexpr std::string_view LOGIN =
    "The server rejected your username or password. Many providers require an app password. (";
constexpr std::string_view REACH =
    "Could not reach the mail server. Check the host, port and security setting. (";

TEST(FriendlySmtpError, FirstMatchingRuleGivesAdviceWithTheTextAsReceived) {
    struct Case {
        std::string failure;
        std::string_view advice;  // empty: comes back unchanged
    };
    // Matching ignores case and looks for substrings, so "15350" counts as a 535. The second row
    // fits both rules and gets the login advice, which fixes their order.
    const std::vector<Case> cases = {
        {"535 5.7.8 Authentication credentials invalid", LOGIN},
        {"Connection refused (smtp.example.com:587); authentication skipped", LOGIN},
        {"Invalid CREDENTIALS", LOGIN},
        {"code 15350", LOGIN},
        {"Connection to smtp.example.com:465 timed out", REACH},
        {"CONNECTION REFUSED (127.0.0.1:2525)", REACH},
        {"DNS lookup failed for smtp.example.invalid", REACH},
        // The full mapping lower-cases İ to i and a combining dot (the simple one to i alone).
        {"AUTHENTİCATİON", {}},
        {"TİMED OUT", {}},
        {"SSL certificate problem: unable to get local issuer certificate", {}},
        {"550 5.1.1 {user} unknown", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        const std::string text = tv_mail::friendly_smtp_error(c.failure);
        if (c.advice.empty())
            EXPECT_EQ(text, c.failure);
        else
            EXPECT_EQ(text, std::string(c.advice) + c.failure + ")");
    }
}

// A send failure gets a prefix when displayed, while a plain message is shown as it is.
TEST(MailError, SendFailuresNameTheStep) {
    EXPECT_EQ(tv_mail::MailError::send("boom").display(), "Could not send email: boom");
    EXPECT_EQ(tv_mail::MailError::message("No recipient email address").display(),
              "No recipient email address");
}

}  // namespace
