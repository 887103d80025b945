/*
 * Tests reading and writing the SMTP settings as JSON. from_value is checked for its exact error
 * messages, from_text for giving nullopt on any text it cannot use, and to_json for member order
 * and for output that from_text reads back to an equal value.
 */
#include "tv_mail/smtp_config.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tv_mail::SmtpConfig;

// An empty object is valid and equals a default-constructed SmtpConfig, so settings stored without
// some members still load.
TEST(SmtpConfig, MissingMembersTakeTheirDefaults) {
    auto config = SmtpConfig::from_value(nlohmann::json::object());
    ASSERT_TRUE(config);
    EXPECT_EQ(*config, SmtpConfig{});

    // An explicit null for reply_to reads as no value, and the unknown member "other" is ignored.
    auto full = SmtpConfig::from_value(nlohmann::json::parse(
        R"({"host":"smtp.example.com","port":465,"security":"tls","username":"u",
            "from_name":"Acme","from_email":"a@acme.test","reply_to":null,"bcc_self":true,
            "other":[1,2]})"));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->port, 465);
    EXPECT_EQ(full->reply_to, std::nullopt);
    EXPECT_TRUE(full->bcc_self);
    EXPECT_EQ(full->from_name, "Acme");
}

TEST(SmtpConfig, RefusesWrongTypesAndPortsOutOfRange) {
    struct Case {
        std::string json;
        std::string message;
    };
    // The port is read as u64 first and then narrowed, which is why -1 is reported against u64 but
    // 70000 against u16. 587.0 is refused although it is a whole number, because it is stored as
    // floating point.
    const std::vector<Case> cases = {
        {R"({"port":70000})", "invalid value: integer `70000`, expected u16"},
        {R"({"port":-1})", "invalid value: integer `-1`, expected u64"},
        {R"({"port":"587"})", "invalid type: string \"587\", expected u64"},
        {R"({"port":587.0})", "invalid type: floating point `587.0`, expected u64"},
        {R"({"bcc_self":"yes"})", "invalid type: string \"yes\", expected a boolean"},
        {R"({"reply_to":5})", "invalid type: integer `5`, expected a string"},
        {R"("smtp.example.com")",
         "invalid type: string \"smtp.example.com\", expected struct SmtpConfig"},
        {"null", "invalid type: null, expected struct SmtpConfig"},
    };
    for (const Case& c : cases) {
        auto config = SmtpConfig::from_value(nlohmann::json::parse(c.json));
        ASSERT_FALSE(config) << c.json;
        EXPECT_EQ(config.error().message, c.message) << c.json;
    }
    // The largest port that fits is still accepted.
    EXPECT_TRUE(SmtpConfig::from_value(nlohmann::json::parse(R"({"port":65535})")));
}

TEST(SmtpConfig, StoredTextThatIsUnreadableIsNone) {
    // Duplicate members, valid JSON of the wrong type and text that is not JSON, the empty string
    // included, all end the same way, without a reason.
    const std::vector<std::string> unreadable = {R"({"host":"a","host":"b"})",
                                                 R"({"port":70000})",
                                                 "not json",
                                                 R"("text")",
                                                 "5",
                                                 "true",
                                                 "null",
                                                 ""};
    for (const std::string& text : unreadable)
        EXPECT_FALSE(SmtpConfig::from_text(text)) << text;
    auto read = SmtpConfig::from_text(R"({"host":"smtp.example.com","unknown":{"a":1}})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->host, "smtp.example.com");
}

TEST(SmtpConfig, WritesItsMembersInFieldOrder) {
    SmtpConfig config;
    config.host = "smtp.example.com";
    config.port = 587;
    config.from_email = "a@acme.test";
    // The whole text is compared, so reordering the fields breaks this test. Unset members are
    // written too, as empty strings, null or false.
    EXPECT_EQ(config.to_json().dump(),
              R"({"host":"smtp.example.com","port":587,"security":"","username":"","from_name":"",)"
              R"("from_email":"a@acme.test","reply_to":null,"bcc_self":false})");
    config.reply_to = "r@acme.test";
    // The optional equals config only if it holds a value, so a failed read fails here as well.
    EXPECT_EQ(SmtpConfig::from_text(config.to_json().dump()), config);
}

}  // namespace
