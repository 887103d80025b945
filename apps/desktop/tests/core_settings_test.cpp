/*
 * Checks how settings are kept as JSON text, one row for each business and key, with business 0
 * holding those of the whole app. Values go in through set_setting and set_app_setting, or by
 * plain SQL where a test needs a row in a state the commands would not produce. They are read back
 * through get_settings, bootstrap and interface_language, which must cope with rows that do not
 * parse. The last test renders number patterns without storing them.
 */
#include "core_fixture.hpp"
#include "tv_app/commands/core/settings.hpp"
#include "tv_core/date.hpp"

namespace core_test {
namespace {

using SettingsCommands = CoreTest;

TEST_F(SettingsCommands, ValuesRoundTripAsJsonAndALaterWriteReplaces) {
    // The calls below name business 1 by number, so the test stops here if the new business got
    // another id.
    ASSERT_EQ(create_business({{"name", "Acme"}}), 1);
    struct Case {
        const char* key;
        json value;
        const char* stored;
    };
    // Objects are stored with their keys sorted, so accent comes before theme whatever the input
    // order. Key names are matched exactly: SMTP_PASSWORD in capitals is an ordinary key, and
    // "numbering" without a dot is not held to the counter rule.
    const Case cases[] = {
        {"numbering.invoice", "INV-{####}", "\"INV-{####}\""},
        {"numbering.quote", "{N}", "\"{N}\""},
        {"numbering.credit_note", "{#}", "\"{#}\""},
        {"numbering.x", 5, "5"},  // only a text is checked for its counter
        {"numbering", "2026", "\"2026\""},
        {"theme",
         {{"theme", "classic"}, {"accent", "#112233"}},
         "{\"accent\":\"#112233\",\"theme\":\"classic\"}"},
        {"flag", true, "true"},
        {"cleared", nullptr, "null"},
        {"SMTP_PASSWORD", "not ours to refuse", "\"not ours to refuse\""},
    };
    json expected = json::object();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(
            ok("set_setting", {{"business_id", 1}, {"key", c.key}, {"value", c.value}}).is_null());
        EXPECT_EQ(rows("SELECT value FROM settings WHERE business_id = 1 AND key = ?1",
                       {c.key})[0]["value"],
                  c.stored);
        expected[c.key] = c.value;
    }
    // The whole object is compared, so a new business made without a preset must start with no
    // settings of its own.
    EXPECT_EQ(ok("get_settings", {{"business_id", 1}}), expected);

    ok("set_setting", {{"business_id", 1}, {"key", "flag"}, {"value", false}});
    EXPECT_EQ(count("SELECT COUNT(*) FROM settings WHERE business_id = 1 AND key = 'flag'"), 1);
    EXPECT_EQ(ok("get_settings", {{"business_id", 1}})["flag"], false);
    EXPECT_EQ(ok("get_settings", {{"business_id", 2}}), json::object());
}

// No business is made here, yet the answers are about the key or the value, so those are checked
// before the business is looked up. The password rule covers longer keys that begin with
// smtp_password as well.
TEST_F(SettingsCommands, PasswordsAndNumberFormatsWithoutACounterAreRefused) {
    struct Case {
        const char* key;
        json value;
        const char* text;
    };
    const Case cases[] = {
        {"smtp_password", "pw", "Use the email settings screen to store passwords"},
        {"smtp_password.1", "pw", "Use the email settings screen to store passwords"},
        {"numbering.invoice", "INV-2026",
         "The number format must include a counter such as {####}"},
        {"numbering.quote", "", "The number format must include a counter such as {####}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(refused("set_setting", {{"business_id", 1}, {"key", c.key}, {"value", c.value}}),
                  c.text);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM settings"), 0);
    EXPECT_EQ(refused("set_app_setting", {{"key", "smtp_password"}, {"value", "pw"}}),
              "Use the email settings screen to store passwords");
    // A value left out is an error, unlike an explicit null, which is stored as the text null.
    EXPECT_EQ(refused("set_setting", {{"business_id", 1}, {"key", "k"}}),
              "invalid args `value` for command `set_setting`: command set_setting missing "
              "required key value");
}

TEST_F(SettingsCommands, StoredPasswordsAndUnreadableValuesAreNotShown) {
    // Plain SQL gets past the checks of set_setting. On reading, keys that begin with
    // smtp_password are left out altogether, while a value that does not parse keeps its key and
    // reads as null. The key smtp is shorter than that prefix and is shown.
    exec(
        "INSERT INTO settings (business_id, key, value) VALUES (1, 'smtp_password', '\"pw\"'), "
        "(1, 'smtp_password_old', '\"pw\"'), (1, 'smtp', '{\"host\":\"h\"}'), "
        "(1, 'broken', '{not json')");
    EXPECT_EQ(ok("get_settings", {{"business_id", 1}}),
              json({{"broken", nullptr}, {"smtp", {{"host", "h"}}}}));
}

TEST_F(SettingsCommands, AppSettingsLiveUnderBusinessZero) {
    ok("set_app_setting", {{"key", "active_business_id"}, {"value", 3}});
    ok("set_app_setting", {{"key", "active_business_id"}, {"value", 4}});
    ok("set_app_setting", {{"key", "appearance"}, {"value", nullptr}});
    EXPECT_EQ(rows("SELECT business_id, key, value FROM settings ORDER BY key"),
              json({{{"business_id", 0}, {"key", "active_business_id"}, {"value", "4"}},
                    {{"business_id", 0}, {"key", "appearance"}, {"value", "null"}}}));
    EXPECT_EQ(ok("bootstrap")["app_settings"],
              json({{"active_business_id", 4}, {"appearance", nullptr}}));
}

// What the window hands its web view as the default language: only a language tag.
TEST_F(SettingsCommands, InterfaceLanguageIsTheStoredTagOrNothing) {
    EXPECT_EQ(commands::core::interface_language(*state_), "");
    // Something other than text, a quote, comma or semicolon inside it, or 36 letters in a row
    // each give the empty string instead of an error, so the caller needs no special handling for
    // a bad row.
    const std::pair<json, const char*> cases[] = {
        {"de", "de"}, {"pt-BR", "pt-BR"}, {"", ""},         {nullptr, ""},
        {7, ""},      {"de\",x", ""},     {"de;q=0.9", ""}, {std::string(36, 'a'), ""},
    };
    for (const auto& [stored, code] : cases) {
        SCOPED_TRACE(stored.dump());
        ok("set_app_setting", {{"key", "ui_language"}, {"value", stored}});
        EXPECT_EQ(commands::core::interface_language(*state_), code);
    }
}

// A value nested this deep once overflowed the stack of every start-up: it is
// read as unreadable, so each setting falls back to its default.
TEST_F(SettingsCommands, AStoredValueNestedTooDeeplyReadsAsNotStored) {
    // A parser that calls itself for each bracket would need 300000 nested calls for this text.
    // The language row beside it must still be read, which shows that one bad value does not spoil
    // the others.
    const std::string deep = std::string(300'000, '[') + std::string(300'000, ']');
    exec(
        "INSERT INTO settings (business_id, key, value) VALUES (0, 'appearance', ?1), "
        "(0, 'active_business_id', ?1), (0, 'language', '\"en\"')",
        {deep});
    EXPECT_EQ(ok("bootstrap")["app_settings"],
              json({{"active_business_id", nullptr}, {"appearance", nullptr}, {"language", "en"}}));
    // An unreadable choice of business is replaced by the first business made.
    const std::int64_t id = create_business({{"name", "Acme"}});
    EXPECT_EQ(ok("bootstrap")["app_settings"]["active_business_id"], id);

    exec("INSERT INTO settings (business_id, key, value) VALUES (?1, 'numbering.invoice', ?2)",
         {id, deep});
    EXPECT_TRUE(ok("get_settings", {{"business_id", id}})["numbering.invoice"].is_null());
}

TEST_F(SettingsCommands, PreviewRendersCounter42AndToday) {
    tv_core::FixedToday day(*tv_core::Date::from_ymd(2026, 12, 14));
    // The count of # is a least width, filled with zeros: {####} gives 0042, {###} gives 042, and
    // {#} still gives 42 in full. Unknown or empty braces and one that is never closed are copied
    // as they stand.
    const std::pair<const char*, const char*> cases[] = {
        {"INV-{YYYY}-{####}", "INV-2026-0042"},
        {"{N}", "42"},
        {"{###}", "042"},
        {"{#}", "42"},
        {"{YY}-{MM}-{DD}", "26-12-14"},
        {"{X}-{}", "{X}-{}"},
        {"no braces", "no braces"},
        {"open {YYYY", "open {YYYY"},
    };
    for (const auto& [pattern, number] : cases)
        EXPECT_EQ(ok("preview_number", {{"pattern", pattern}}), number) << pattern;
}

}  // namespace
}  // namespace core_test
