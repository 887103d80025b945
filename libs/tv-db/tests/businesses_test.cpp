/*
 * Checks the business queries and the settings functions against a migrated database. The fixture
 * is built anew for each test and holds three businesses, the second of them archived. Settings
 * are put in as raw text, which lets the tests store values that are not JSON and see how the
 * readers treat them.
 */
#include <gtest/gtest.h>

#include "test_db.hpp"
#include "tv_db/businesses.hpp"
#include "tv_db/settings.hpp"

namespace tv_db {
namespace {

using nlohmann::json;
using testing::expect_ok;
using testing::shared_migrated;

class BusinessesTest : public ::testing::Test {
  protected:
    // The ids are inserted as 3, 1, 2, so a list in id order cannot come from insertion order
    // alone. Business 2 gets a fixed archive time that later tests compare with.
    void SetUp() override {
        auto conn = db.lock();
        ASSERT_TRUE(
            conn->execute_batch(
                    "INSERT INTO businesses (id, name, extra_ids) VALUES "
                    "(3, 'Three', '[{\"label\":\"VAT\",\"value\":\"X1\"}]'),"
                    "(1, 'One', '[]'),"
                    "(2, 'Two', '[]');"
                    "UPDATE businesses SET archived_at = '2024-01-01 00:00:00' WHERE id = 2;")
                .has_value());
    }
    // Bypasses settings::upsert, which would only write valid JSON. The plain INSERT has no
    // conflict clause, so a test should store each key of a business once.
    void put_setting(std::int64_t business_id, const std::string& key, const std::string& text) {
        auto conn = db.lock();
        ASSERT_TRUE(
            execute(*conn, "INSERT INTO settings VALUES (?1, ?2, ?3)", {business_id, key, text})
                .has_value());
    }
    SharedConnection db = shared_migrated();
};

TEST_F(BusinessesTest, ListsActiveBusinessesByIdOnly) {
    auto rows = expect_ok(db.run(businesses::list));
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0]["id"], 1);
    EXPECT_EQ(rows[1]["id"], 3);
    // The column holds JSON text, but the row carries it as a parsed array.
    EXPECT_EQ(rows[1]["extra_ids"], json::parse(R"([{"label":"VAT","value":"X1"}])"));
}

TEST_F(BusinessesTest, GetFindsArchivedBusinessesAndReportsMissingOnes) {
    // The list leaves out archived businesses, while a lookup by id still returns them.
    const json two = expect_ok(db.run(businesses::get, 2));
    EXPECT_EQ(two["archived_at"], "2024-01-01 00:00:00");
    EXPECT_EQ(two["currency"], "USD");
    auto missing = db.run(businesses::get, 99);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().text(), "not found");
}

TEST_F(BusinessesTest, ArchivingSetsTheTimeAndLeavesTheList) {
    ASSERT_TRUE(db.run(businesses::set_archived, 3).has_value());
    // Business 2 is archived already. Archiving it again succeeds and replaces its time, which the
    // last check relies on.
    ASSERT_TRUE(db.run(businesses::set_archived, 2).has_value());
    const auto missing = db.run(businesses::set_archived, 99);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().text(), "not found");
    // With 3 now archived beside 2, only business 1 is left.
    EXPECT_EQ(expect_ok(db.run(businesses::list)).size(), 1U);
    EXPECT_TRUE(expect_ok(db.run(businesses::get, 3))["archived_at"].is_string());
    EXPECT_NE(expect_ok(db.run(businesses::get, 2))["archived_at"], "2024-01-01 00:00:00");
}

TEST_F(BusinessesTest, LogoPathIsStoredOrCleared) {
    ASSERT_TRUE(db.run(businesses::set_logo_path, 1, "logos/business-1-5.png").has_value());
    EXPECT_EQ(expect_ok(db.run(businesses::get, 1))["logo_path"], "logos/business-1-5.png");
    // No path is stored as NULL, not as an empty string.
    ASSERT_TRUE(db.run(businesses::set_logo_path, 1, std::nullopt).has_value());
    EXPECT_TRUE(expect_ok(db.run(businesses::get, 1))["logo_path"].is_null());
    const auto missing = db.run(businesses::set_logo_path, 99, "x.png");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().text(), "not found");
}

TEST_F(BusinessesTest, GetSettingParsesTheStoredJson) {
    put_setting(1, "numbering.invoice", R"("INV-{####}")");
    // Without quotes this is not JSON, so the read below gives nothing instead of an error.
    put_setting(1, "broken", "INV-{N}");
    EXPECT_EQ(expect_ok(db.run(settings::get, 1, "numbering.invoice")), json("INV-{####}"));
    EXPECT_EQ(expect_ok(db.run(settings::get, 1, "broken")), std::nullopt);
    EXPECT_EQ(expect_ok(db.run(settings::get, 1, "absent")), std::nullopt);
    // The key exists for business 1 only, so business 3 must not see it.
    EXPECT_EQ(expect_ok(db.run(settings::get, 3, "numbering.invoice")), std::nullopt);
}

TEST_F(BusinessesTest, AllSettingsGivesOneObjectPerBusiness) {
    // Settings can be stored under id 0 although SetUp adds no such business.
    put_setting(0, "ui_language", R"("de")");
    put_setting(0, "auto_update_check", "true");
    put_setting(0, "appearance", "{oops");
    put_setting(1, "theme", R"({"name":"classic"})");
    // The keys come out sorted because nlohmann::json keeps its objects ordered by key, whatever
    // the order of insertion. The unreadable "{oops" shows up as null and does not spoil the other
    // values.
    EXPECT_EQ(expect_ok(db.run(settings::all, 0)).dump(),
              R"({"appearance":null,"auto_update_check":true,"ui_language":"de"})");
    EXPECT_EQ(expect_ok(db.run(settings::all, 3)), json::object());
}

TEST_F(BusinessesTest, DeleteSettingRemovesOnlyThatKey) {
    put_setting(1, "smtp_password_fallback", R"("x")");
    put_setting(1, "theme", R"("y")");
    ASSERT_TRUE(db.run(settings::remove, 1, "smtp_password_fallback").has_value());
    // Removing a key that does not exist counts as success.
    ASSERT_TRUE(db.run(settings::remove, 1, "never_stored").has_value());
    EXPECT_EQ(expect_ok(db.run(settings::all, 1)), json::parse(R"({"theme":"y"})"));
}

}  // namespace
}  // namespace tv_db
