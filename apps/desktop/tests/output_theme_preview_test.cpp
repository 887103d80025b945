/*
 * Runs the preview_theme command through the dispatcher and checks the image or the refusal it
 * answers with. Each test sends an unsaved theme config for the business made in SetUp. A good
 * reply is a JSON string that holds one image, so tests either measure that image or compare whole
 * reply texts.
 */
#include <gtest/gtest.h>

#include "command_fixture.hpp"

namespace {

using nlohmann::json;

using tv_test::png_size;

class ThemePreview : public tv_test::CommandTest {
  protected:
    void SetUp() override {
        CommandTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so the failure has to
        // be looked for here before a command is run.
        if (HasFatalFailure())
            return;
        business_ =
            ok("create_business",
               {{"input", {{"name", "Northwind"}, {"currency", "EUR"}, {"locale", "de-DE"}}},
                {"apply_preset", false}})
                .get<std::int64_t>();
    }
    // Members of extra are merged over the two fixed arguments, so a test can add kind or
    // language, or replace config itself.
    commands::Reply preview(json config, json extra = json::object()) {
        json args = {{"business_id", business_}, {"config", std::move(config)}};
        args.update(extra);
        return call("preview_theme", args);
    }
    std::int64_t business_ = 0;
};

TEST_F(ThemePreview, GivesTheFirstPageAsOneImage) {
    struct Case {
        json config;
        json extra;
        std::pair<int, int> size;
    };
    // Only the paper changes the size; theme, text size, kind and language leave it alone. The
    // last case shows that an unusable colour or font still draws, and that a null kind or
    // language is accepted.
    const Case cases[] = {
        {json::object(), json::object(), {833, 1179}},
        {{{"paper", "us-letter"}, {"theme", "bold"}}, {{"kind", "statement"}}, {857, 1109}},
        {{{"theme", "creative"}, {"size", 13}},
         {{"kind", "quote"}, {"language", "fr"}},
         {833, 1179}},
        {{{"primary", "red"}, {"font", "Comic Sans"}},
         {{"kind", nullptr}, {"language", nullptr}},
         {833, 1179}},
    };
    for (const auto& c : cases) {
        const auto reply = preview(c.config, c.extra);
        ASSERT_TRUE(reply.ok) << reply.text;
        const json image = json::parse(reply.text);
        ASSERT_TRUE(image.is_string()) << c.config;
        EXPECT_EQ(png_size(image), c.size) << c.config;
    }
    // Previewing must not save: after four configs no theme is stored.
    EXPECT_EQ(count("SELECT COUNT(*) FROM settings WHERE key='theme'"), 0);
}

// The four settings the sample's data is built from change the page as they change a
// saved invoice.
TEST_F(ThemePreview, DrawsTheColumnsRowsAndHeadingsOnScreen) {
    const auto plain = preview(json::object());
    ASSERT_TRUE(plain.ok) << plain.text;
    // Each config changes one setting from the default, so an identical reply would mean that
    // setting never reached the page.
    for (const json& config : {json{{"tax_column", "never"}}, json{{"show_unit", true}},
                               json{{"show_amount_due_meta", false}},
                               json{{"labels", {{"invoice", "Steuerrechnung"}}}}}) {
        const auto changed = preview(config);
        ASSERT_TRUE(changed.ok) << changed.text;
        EXPECT_NE(changed.text, plain.text) << config;
    }
}

TEST_F(ThemePreview, RefusesWhatItCannotRead) {
    const std::string prefix = "invalid args `config` for command `preview_theme`: ";
    EXPECT_EQ(preview({{"size", "big"}}).text,
              prefix + "invalid type: string \"big\", expected f64");
    EXPECT_EQ(preview({{"primary", nullptr}}).text,
              prefix + "invalid type: null, expected a string");
    EXPECT_EQ(preview("classic").text,
              prefix + "invalid type: string \"classic\", expected struct ThemeConfig");
    EXPECT_EQ(preview(json::object(), {{"kind", 5}}).text,
              "invalid args `kind` for command `preview_theme`: invalid type: integer `5`, "
              "expected a string");
    // Moves the shared id to one that no business has, so this has to stay the last call of the
    // test.
    business_ += 99;
    EXPECT_EQ(preview(json::object()).text, "not found");
}

}  // namespace
