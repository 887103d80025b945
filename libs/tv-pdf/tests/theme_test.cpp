/*
 * Covers the path of a theme setting from stored JSON to a usable configuration, and the making of
 * file names for the documents. ThemeConfig::from_value reads the JSON and rejects wrong types,
 * but accepts values that are out of range; sanitize_theme then corrects those in place, so the
 * two are called in that order. theme_to_json and theme_cfg_text write a configuration out again,
 * and apply_theme_choice swaps only its layout. Most tests run a table of cases and print the
 * input of a failing one.
 */
#include "tv_pdf/theme.hpp"

#include <gtest/gtest.h>
#include <cmath>

namespace tv_pdf {
namespace {

using nlohmann::json;

ThemeConfig sanitized(const json& value) {
    // The checks here are EXPECT, as ASSERT cannot be used in a function that returns a value.
    // After a failed read the defaults are carried on, so the remaining cases still run.
    auto config = ThemeConfig::from_value(value);
    EXPECT_TRUE(config.has_value()) << config.error().message;
    ThemeConfig c = config.value_or(ThemeConfig{});
    sanitize_theme(c);
    return c;
}

TEST(ThemeConfig, DefaultCfgTextIsExact) {
    // Compared as a whole, so key order and number style count too: size is written 10.0, not 10.
    EXPECT_EQ(theme_cfg_text(ThemeConfig::defaults()),
              R"({"theme":"classic","primary":"#1e40af","accent":"#0ea5e9","text_color":"#1f2937",)"
              R"("font":"Inter","heading_font":"Inter","size":10.0,"paper":"a4","margin":"normal",)"
              R"("logo_height":16.0,"show_logo":true,"show_shipping":true,)"
              R"("show_item_description":true,"tax_column":"auto","show_unit":false,)"
              R"("show_payment_details":true,"show_status_stamp":true,"show_page_numbers":true,)"
              R"("show_amount_due_meta":true,"labels":{}})");
}

TEST(ThemeConfig, CfgTextWritesNumbersAndLabels) {
    ThemeConfig c;
    c.size = 10.5;
    // JSON has no NaN, so it has to come out as null.
    c.logo_height = NAN;
    // Given with "total" first; the text below lists the labels in key order.
    c.labels = {{"total", "Importe"}, {"amount", "Betrag"}};
    auto text = theme_cfg_text(c);
    EXPECT_NE(text.find(R"("size":10.5,)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("logo_height":null,)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("labels":{"amount":"Betrag","total":"Importe"}})"), std::string::npos)
        << text;
    // The byte 0xFF is never valid in UTF-8. It is replaced by U+FFFD, the bytes EF BF BD, instead
    // of making the writing fail.
    c.labels = {{"total", "Gesamt \xff"}};
    EXPECT_NE(theme_cfg_text(c).find("\"Gesamt \xef\xbf\xbd\""), std::string::npos);
}

TEST(ThemeConfig, ReadsObjectsWithDefaultsAndIgnoresUnknownKeys) {
    auto c = ThemeConfig::from_value(json::parse(R"({"theme":"modern","size":30,"colour":"red"})"));
    ASSERT_TRUE(c.has_value()) << c.error().message;
    ThemeConfig expected;
    expected.theme = "modern";
    // Reading keeps the 30 as given; only sanitize_theme below brings it down to the upper limit
    // of 13.
    expected.size = 30;
    EXPECT_EQ(*c, expected);
    sanitize_theme(*c);
    EXPECT_EQ(c->size, 13.0);
}

// Positions follow the field order of the written form: theme, primary, accent and so on. A short
// array is accepted, and the fields past its end keep their defaults.
TEST(ThemeConfig, ReadsArraysByPosition) {
    auto c = ThemeConfig::from_value(json::parse(R"(["bold","#000000","#111111"])"));
    ASSERT_TRUE(c.has_value()) << c.error().message;
    EXPECT_EQ(c->theme, "bold");
    EXPECT_EQ(c->accent, "#111111");
    EXPECT_EQ(c->text_color, "#1f2937");
    EXPECT_EQ(c->labels.size(), 0u);

    // Kept in a named variable because items() refers to the object it is called on, and a
    // temporary could be gone before the loop body runs.
    auto full = theme_to_json(ThemeConfig{});
    json as_array = json::array();
    for (const auto& [k, v] : full.items())
        as_array.push_back(json::parse(v.dump()));
    EXPECT_EQ(ThemeConfig::from_value(as_array).value(), ThemeConfig{});
}

TEST(ThemeConfig, RoundTripsThroughItsJsonForm) {
    ThemeConfig c;
    c.theme = "elegant";
    c.show_unit = true;
    c.logo_height = 22.5;
    c.labels = {{"notes", "Hinweise"}};
    EXPECT_EQ(ThemeConfig::from_value(json::parse(theme_to_json(c).dump())).value(), c);
}

TEST(ThemeConfig, RejectsUnreadableValues) {
    struct Case {
        const char* json;
        const char* message;
    };
    // A key that is present must have the right type: null is an error and does not mean the
    // default, and 1 is not taken for true. The same holds by position, where [1] fails as the
    // theme.
    const Case cases[] = {
        {R"({"theme":"modern","primary":null})", "invalid type: null, expected a string"},
        {R"({"size":"10"})", R"(invalid type: string "10", expected f64)"},
        {R"({"show_logo":1})", "invalid type: integer `1`, expected a boolean"},
        {R"({"labels":{"total":5}})", "invalid type: integer `5`, expected a string"},
        {R"({"labels":[]})", "invalid type: sequence, expected a map"},
        {R"([1])", "invalid type: integer `1`, expected a string"},
        {R"("classic")", R"(invalid type: string "classic", expected struct ThemeConfig)"},
        {R"(null)", "invalid type: null, expected struct ThemeConfig"},
    };
    for (const auto& c : cases) {
        auto r = ThemeConfig::from_value(json::parse(c.json));
        // ASSERT, since error() may be read only when there is no value.
        ASSERT_FALSE(r.has_value()) << c.json;
        EXPECT_EQ(r.error().message, c.message) << c.json;
    }
    // One element for each of the 20 fields plus a surplus one gives the length of 21 in the
    // message.
    json too_long = json::array();
    const auto defaults = theme_to_json(ThemeConfig{});
    for (const auto& [k, v] : defaults.items()) {
        too_long.push_back(json::parse(v.dump()));
    }
    too_long.push_back("surplus");
    auto r = ThemeConfig::from_value(too_long);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message, "invalid length 21, expected fewer elements in array");
}

TEST(SanitizeTheme, ReplacesValuesTheTemplatesCannotUse) {
    struct Case {
        const char* json;
        ThemeConfig expected;
    };
    // Builds an expected configuration from the defaults with only the named changes, so each case
    // also checks that the other fields stay untouched. An empty pair of braces means all
    // defaults.
    auto with = [](auto fn) {
        ThemeConfig c;
        fn(c);
        return c;
    };
    // Colours need a hash and exactly six hex digits, in either case; "#fff" and "#12345678" fall
    // back. Names must match exactly, including case. An unknown heading font takes the body font,
    // so "Lato" with "Comic Sans" gives Lato twice, while an unknown body font goes back to its
    // default and leaves a valid heading font alone.
    const Case cases[] = {
        {R"({"primary":"#ABCDEF"})", with([](auto& c) { c.primary = "#ABCDEF"; })},
        {R"({"primary":"#abcde"})", {}},
        {R"({"primary":"#abcdeg","accent":"blue","text_color":"#12345678"})", {}},
        {R"({"primary":"","accent":"#fff"})", {}},
        {R"({"font":"inter"})", {}},
        {R"({"font":"Lato","heading_font":"Comic Sans"})",
         with([](auto& c) { c.font = c.heading_font = "Lato"; })},
        {R"({"font":"Nope","heading_font":"Noto Serif"})",
         with([](auto& c) { c.heading_font = "Noto Serif"; })},
        {R"({"theme":"Modern"})", {}},
        {R"({"theme":"creative"})", with([](auto& c) { c.theme = "creative"; })},
        {R"({"paper":"letter"})", {}},
        {R"({"paper":"US-LETTER"})", {}},
        {R"({"paper":"us-letter"})", with([](auto& c) { c.paper = "us-letter"; })},
        {R"({"size":6.5,"logo_height":100})", with([](auto& c) {
             // Numbers are moved to the nearest limit and not reset: 6.5 becomes 7, and a logo
             // height of 100 becomes 40.
             c.size = 7;
             c.logo_height = 40;
         })},
        {R"({"logo_height":0})", with([](auto& c) { c.logo_height = 6; })},
        {R"({"margin":"huge","tax_column":"sometimes"})", with([](auto& c) {
             // Margin and tax column are passed through even when the word is unknown, so code
             // that reads them must cope with any text.
             c.margin = "huge";
             c.tax_column = "sometimes";
         })},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sanitized(json::parse(c.json)), c.expected) << c.json;
    }
}

TEST(ApplyThemeChoice, ChangesOnlyTheLayout) {
    ThemeConfig business;
    business.font = "Lato";
    business.primary = "#123456";
    struct Case {
        std::optional<std::string_view> choice;
        const char* theme;
    };
    const Case cases[] = {
        {std::nullopt, "classic"}, {"", "classic"},     {"classic", "classic"},
        {"bold", "bold"},          {"Bold", "classic"}, {"unknown", "classic"},
    };
    for (const auto& c : cases) {
        ThemeConfig out = apply_theme_choice(business, c.choice);
        ThemeConfig expected = business;
        expected.theme = c.theme;
        EXPECT_EQ(out, expected) << c.choice.value_or("(none)");
    }
    // The business's theme was classic above, which cannot tell a fallback to classic from keeping
    // the business's own. With modern it shows: an unknown name gives classic.
    business.theme = "modern";
    EXPECT_EQ(apply_theme_choice(business, "nope").theme, "classic");
    EXPECT_EQ(apply_theme_choice(business, "modern").theme, "modern");
}

TEST(SanitizeFileName, KeepsLettersAndNumbersOfAnyScript) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Each refused character becomes one hyphen and runs are not merged, so "a//b" gives "a--b".
    // Spaces are trimmed at the ends only, and the full stop is kept.
    const Case cases[] = {
        {"Invoice INV-0001 - Acme, Inc.", "Invoice INV-0001 - Acme- Inc."},
        {"Rechnung 7/2026 Müller", "Rechnung 7-2026 Müller"},
        {" Quote  Q-1 ", "Quote  Q-1"},
        {"    ", ""},
        {"a//b", "a--b"},
        {"Δελτίο ½ m² 請求書_x", "Δελτίο ½ m² 請求書_x"},
        {"tab\there:\"x\"", "tab-here--x-"},
        {"चालान हिन्दी", "चालान हिन-दी"},  // vowel signs are alphabetic, the virama is not
        {"Cafe\u0301 Ⅻ", "Cafe- Ⅻ"},      // a combining accent is not; a Roman numeral is
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sanitize_file_name(c.in), c.out) << c.in;
}

TEST(PdfFileName, FitsAFileSystemNameOnACharacterBoundary) {
    auto repeat = [](std::string_view part, std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i)
            out += part;
        return out;
    };
    struct Case {
        std::string title;
        std::string name;
    };
    // The limit is 255 bytes, of which ".pdf" takes 4, leaving 251 for the title. The cut falls
    // between characters, so a title of wide letters can end a byte short of that.
    const Case cases[] = {
        {"Invoice INV-1 - Acme, Inc.", "Invoice INV-1 - Acme- Inc..pdf"},
        {repeat("a", 251), repeat("a", 251) + ".pdf"},
        {repeat("a", 252), repeat("a", 251) + ".pdf"},
        // Two-byte letters after 16 bytes: 117 make 250 bytes, one more would pass 251.
        {"Invoice INV-1 - " + repeat("Ω", 130), "Invoice INV-1 - " + repeat("Ω", 117) + ".pdf"},
        {"x" + repeat("請", 100), "x" + repeat("請", 83) + ".pdf"},  // 1 + 83 * 3 = 250 bytes
        {"", ".pdf"},
    };
    for (const auto& c : cases) {
        const std::string name = pdf_file_name(c.title);
        EXPECT_EQ(name, c.name) << c.title;
        // size() counts bytes, which is what the limit is measured in, not characters.
        EXPECT_LE(name.size(), 255u);
    }
}

}  // namespace
}  // namespace tv_pdf
