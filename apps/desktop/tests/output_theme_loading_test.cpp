/*
 * Checks how a business's stored theme and its logo file are loaded for output. The theme test
 * writes raw text into the settings table and compares what comes back with a default-built
 * ThemeConfig, while the logo test hands over paths as JSON and looks at the returned bytes. Both
 * start from the business that SetUp creates, and its id keys the stored theme.
 */
#include <gtest/gtest.h>

#include "command_fixture.hpp"
#include "tv_app/services/theme_loading.hpp"

namespace {

using nlohmann::json;
using tv_pdf::ThemeConfig;

class ThemeLoading : public tv_test::CommandTest {
  protected:
    void SetUp() override {
        CommandTest::SetUp();
        if (HasFatalFailure())
            return;
        business_ = ok("create_business", {{"input", {{"name", "Shop"}, {"currency", "EUR"}}},
                                           {"apply_preset", false}})
                        .get<std::int64_t>();
    }
    // Writes the text as it is, without parsing it, so a test can store broken JSON. A second call
    // for the same business replaces the first.
    void store_theme(const std::string& value_json) {
        exec("INSERT OR REPLACE INTO settings (business_id, key, value) VALUES (?1, 'theme', ?2)",
             {business_, value_json});
    }
    std::int64_t business_ = 0;
};

TEST_F(ThemeLoading, StoredThemeIsReadOrFallsBackToTheDefaultWhole) {
    EXPECT_EQ(services::load_theme(*state_, business_), ThemeConfig{});

    store_theme(R"({"theme":"modern","size":30,"not_a_field":1})");
    const ThemeConfig read = services::load_theme(*state_, business_);
    EXPECT_EQ(read.theme, "modern");
    EXPECT_EQ(read.size, 30);  // clamped only when rendering
    EXPECT_EQ(read.primary, ThemeConfig{}.primary);

    // One null member is enough to lose the whole theme: the readable "modern" beside it is
    // dropped too.
    for (const char* unreadable :
         {R"({"theme":"modern","primary":null})", "\"modern\"", "not json"}) {
        store_theme(unreadable);
        EXPECT_EQ(services::load_theme(*state_, business_), ThemeConfig{}) << unreadable;
    }
}

TEST_F(ThemeLoading, LogoBytesComeOnlyFromAReadableFileUnderFiles) {
    std::filesystem::create_directories(files_dir() / "logos" / "folder.png");
    tv_test::write_file(files_dir() / "logos" / "mark.png", "\x89PNG bytes");
    tv_test::write_file(files_dir() / "logos" / "empty.png", "");
    tv_test::write_file(outside() / "outside.png", "secret");

    const auto logo = [&](json path) {
        return services::load_logo(data_dir(), {{"logo_path", path}});
    };
    const auto bytes = logo("logos/mark.png");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "\x89PNG bytes");
    // An empty file still gives a value, one with zero bytes, whereas a refused path gives no
    // value at all.
    ASSERT_TRUE(logo("logos/empty.png"));
    EXPECT_TRUE(logo("logos/empty.png")->empty());

    // The file outside.png does exist, so its absolute path is refused for where it lies, not for
    // being absent.
    for (const json& refused :
         {json(nullptr), json(7), json(""), json("logos/missing.png"), json("logos/folder.png"),
          json("../../outside.png"), json((outside() / "outside.png").string())})
        EXPECT_FALSE(logo(refused)) << refused;
    EXPECT_FALSE(services::load_logo(data_dir(), json::object()));
}

}  // namespace
