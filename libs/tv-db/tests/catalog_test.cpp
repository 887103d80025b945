/*
 * Checks tax rates and items: what input is accepted, in what form it is stored, and that one
 * business cannot reach the rows of another. Most tests call the functions through db.run and then
 * read the row back with rate or item, so they judge the stored state as well as the returned
 * value. Each test starts from a fresh fixture with two businesses, so ids and counts do not carry
 * over.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "test_db.hpp"
#include "tv_db/items.hpp"
#include "tv_db/tax_rates.hpp"

namespace tv_db {
namespace {

using items::ItemInput;
using nlohmann::json;
using tax_rates::TaxInput;
using testing::expect_ok;
using testing::scalar;
using testing::scalar_text;
using testing::shared_migrated;

class CatalogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto conn = db.lock();
        ASSERT_TRUE(conn->execute_batch("INSERT INTO businesses (id, name) VALUES (1, 'One'), "
                                        "(2, 'Two');")
                        .has_value());
    }
    // Reads by id alone, without a business, so a test can also inspect rows of the other
    // business. The guard lasts only for this call.
    json rate(std::int64_t id) {
        auto conn = db.lock();
        return expect_ok(query_one_json_by_id(*conn, "SELECT * FROM tax_rates WHERE id=?1", id));
    }
    json item(std::int64_t id) {
        auto conn = db.lock();
        return expect_ok(query_one_json_by_id(*conn, "SELECT * FROM items WHERE id=?1", id));
    }
    SharedConnection db = shared_migrated();
};

TEST_F(CatalogTest, TaxInputIsTrimmedAndStoredAsTyped) {
    // The last two flags are compound and is_default, in that order.
    const auto id = expect_ok(
        db.run(tax_rates::insert, 1, TaxInput{"  VAT ", " 7.50 ", true, false}, std::nullopt));
    const json row = rate(id);
    EXPECT_EQ(row["name"], "VAT");
    // The trailing zero survives because the trimmed text is stored, not the number parsed from
    // it.
    EXPECT_EQ(row["rate"], "7.50");
    EXPECT_EQ(row["compound"], 1);
    EXPECT_EQ(row["is_default"], 0);
    // No rate exists yet, so the largest sort counts as 0 and the new one gets 1.
    EXPECT_EQ(row["sort"], 1);
}

// Runs the same table through insert and update, as both must apply the same check. The last case
// has a blank name and a bad rate, and expects the error about the name because that is checked
// first.
TEST_F(CatalogTest, TaxRateMustLieAboveMinusHundredUpToHundred) {
    struct Case {
        const char* name;
        const char* rate;
        const char* error;  // null: accepted
    };
    const Case cases[] = {
        {"VAT", "100", nullptr},
        {"VAT", "-5", nullptr},
        {"VAT", "-99.99", nullptr},
        {"VAT", "0", nullptr},
        {"VAT", "+7.5", nullptr},
        // Stored as typed, a rate must be written as the page and the PDFs read it.
        {"VAT", "1e1", "Tax rate must be a number between -100 and 100"},
        {"VAT", "1e2", "Tax rate must be a number between -100 and 100"},
        {"VAT", "1_0", "Tax rate must be a number between -100 and 100"},
        {"VAT", "100.01", "Tax rate must be a number between -100 and 100"},
        {"VAT", "-100", "Tax rate must be a number between -100 and 100"},
        {"VAT", "ten", "Tax rate must be a number between -100 and 100"},
        {"VAT", "", "Tax rate must be a number between -100 and 100"},
        {" ", "ten", "Tax name is required"},
    };
    for (const Case& c : cases) {
        auto inserted = db.run(tax_rates::insert, 1, TaxInput{c.name, c.rate}, std::nullopt);
        // An update that matches no row still succeeds, so the result depends only on whether the
        // input is accepted.
        auto updated = db.run(tax_rates::update, 1, 1, TaxInput{c.name, c.rate});
        if (c.error == nullptr) {
            EXPECT_TRUE(inserted.has_value()) << c.rate;
            EXPECT_TRUE(updated.has_value()) << c.rate;
        } else {
            ASSERT_FALSE(inserted.has_value()) << c.rate;
            EXPECT_EQ(inserted.error().text(), c.error);
            ASSERT_FALSE(updated.has_value()) << c.rate;
            EXPECT_EQ(updated.error().text(), c.error);
        }
    }
}

TEST_F(CatalogTest, OnlyOneDefaultRatePerBusiness) {
    const auto first =
        expect_ok(db.run(tax_rates::insert, 1, TaxInput{"A", "10", false, true}, std::nullopt));
    // A default in another business, set before the second one of business 1, shows that clearing
    // stays within one business.
    const auto other_business =
        expect_ok(db.run(tax_rates::insert, 2, TaxInput{"X", "10", false, true}, std::nullopt));
    const auto second =
        expect_ok(db.run(tax_rates::insert, 1, TaxInput{"B", "20", false, true}, std::nullopt));
    EXPECT_EQ(rate(first)["is_default"], 0);
    EXPECT_EQ(rate(second)["is_default"], 1);
    EXPECT_EQ(rate(other_business)["is_default"], 1);

    // Making the first rate default again must take the flag from the second, so update has to
    // clear defaults just as insert does.
    ASSERT_TRUE(db.run(tax_rates::update, 1, first, TaxInput{"A", "10", false, true}).has_value());
    EXPECT_EQ(rate(first)["is_default"], 1);
    EXPECT_EQ(rate(second)["is_default"], 0);
}

TEST_F(CatalogTest, ARateGivenItsSortKeepsIt) {
    // A sort of 0 is a given value and is kept; only a missing one is computed.
    const auto first = expect_ok(db.run(tax_rates::insert, 1, TaxInput{"A", "10", false, true}, 0));
    const auto second = expect_ok(db.run(tax_rates::insert, 1, TaxInput{"B", "5"}, 1));
    EXPECT_EQ(rate(first)["sort"], 0);
    EXPECT_EQ(rate(second)["sort"], 1);
    EXPECT_EQ(rate(first)["is_default"], 1);
    // The returned id is that of the new row, which follows directly after the second rate.
    EXPECT_EQ(expect_ok(db.run(tax_rates::insert, 1, TaxInput{"C", "1"}, std::nullopt)),
              second + 1);
    // The sorts so far are 0 and 1, so the computed one is 2.
    EXPECT_EQ(rate(second + 1)["sort"], 2);
}

TEST_F(CatalogTest, NewRatesGoAfterTheLargestSortArchivedIncluded) {
    {
        // The inner block ends the guard before the functions under test run.
        auto conn = db.lock();
        ASSERT_TRUE(
            conn->execute_batch("INSERT INTO tax_rates (id, business_id, name, rate, sort) VALUES "
                                "(10, 1, 'Low', '5', 1), (11, 1, 'Old', '16', 5);"
                                "UPDATE tax_rates SET archived_at = datetime('now') WHERE id = 11;")
                .has_value());
    }
    const auto id = expect_ok(db.run(tax_rates::insert, 1, TaxInput{"New", "19"}, std::nullopt));
    // The archived rate holds the largest sort, 5, so the new one gets 6. If only active rates
    // counted, it would get 2.
    EXPECT_EQ(rate(id)["sort"], 6);

    const auto ids = [](const JsonRows& rows) {
        std::vector<std::int64_t> out;
        for (const auto& r : rows)
            out.push_back(r["id"]);
        return out;
    };
    // Active rates have the sorts 1 and 6; with the archived one included, the order is 1, 5, 6.
    EXPECT_EQ(ids(expect_ok(db.run(tax_rates::list, 1, false))),
              (std::vector<std::int64_t>{10, id}));
    EXPECT_EQ(ids(expect_ok(db.run(tax_rates::list, 1, true))),
              (std::vector<std::int64_t>{10, 11, id}));
}

TEST_F(CatalogTest, UpdatingARateOfAnotherBusinessChangesNothing) {
    const auto id = expect_ok(db.run(tax_rates::insert, 2, TaxInput{"X", "10"}, std::nullopt));
    // The call succeeds although it changes no row, so the name has to be read back to prove that
    // nothing happened.
    ASSERT_TRUE(db.run(tax_rates::update, 1, id, TaxInput{"Y", "20"}).has_value());
    EXPECT_EQ(rate(id)["name"], "X");
}

TEST_F(CatalogTest, ItemFieldsAreCleanedUp) {
    {
        // The item below refers to the tax ids 1 and 2, which must exist in its business to be
        // accepted.
        auto conn = db.lock();
        ASSERT_TRUE(conn->execute_batch("INSERT INTO tax_rates (id, business_id, name, rate) "
                                        "VALUES (1, 1, 'VAT', '20'), (2, 1, 'Levy', '5')")
                        .has_value());
    }
    // The blank third field is the sku, which ends up null like the missing unit. In the price,
    // the currency sign and the grouping comma are dropped. The tax ids keep both their order and
    // the repeated "2".
    const auto id = expect_ok(db.run(
        items::upsert, 1, std::nullopt,
        ItemInput{"  Widget ", "  blue  ", "   ", std::nullopt, "€1,234.50", {"2", "1", "2"}}));
    // The creation time and the id are not known beforehand, so they are filled in from the row;
    // the doubled braces are how fmt writes a single one. Comparing parsed JSON makes key order
    // and spacing irrelevant.
    EXPECT_EQ(item(id), json::parse(fmt::format(
                            R"({{"archived_at":null,"business_id":1,"created_at":{},
                                 "description":"blue","id":{},"name":"Widget","sku":null,
                                 "tax_ids":["2","1","2"],"unit":null,"unit_price":"1234.50"}})",
                            item(id)["created_at"].dump(), id)));
    auto conn = db.lock();
    // The row read through item holds the ids as a parsed array, so the text in the column is
    // checked separately.
    EXPECT_EQ(scalar_text(*conn, "SELECT tax_ids FROM items WHERE id=?1", {id}),
              R"(["2","1","2"])");
}

TEST_F(CatalogTest, ItemPriceIsReadLeniently) {
    // A comma can be the decimal sign, as in "12,50 €", and an empty price counts as 0. In the
    // last case the escape takes exactly four digits: it is the Unicode minus U+2212 followed by
    // "20", stored with an ASCII minus.
    const std::pair<const char*, const char*> cases[] = {{"12.50", "12.50"},
                                                         {"$ 19.99 USD", "19.99"},
                                                         {"", "0"},
                                                         {"12,50 €", "12.50"},
                                                         {"\u221220", "-20"}};
    for (const auto& [typed, stored] : cases) {
        const auto id = expect_ok(
            db.run(items::upsert, 1, std::nullopt, ItemInput{"I", {}, {}, {}, typed, {}}));
        EXPECT_EQ(item(id)["unit_price"], stored) << typed;
    }
}

TEST_F(CatalogTest, AnItemPriceThatIsNoNumberIsRefusedNotStoredAsZero) {
    // Lenient reading stops at letters within the number, fractions and a sign between digits. An
    // exponent is refused too, instead of being read as 100.
    for (const char* typed : {"abc", "1e2", "1/2", "12-3"}) {
        auto saved = db.run(items::upsert, 1, std::nullopt, ItemInput{"I", {}, {}, {}, typed, {}});
        ASSERT_FALSE(saved.has_value()) << typed;
        EXPECT_EQ(saved.error().text(), "Price must be a number") << typed;
    }
    // A refused price must leave no row behind.
    auto conn = db.lock();
    EXPECT_EQ(scalar(*conn, "SELECT count(*) FROM items"), 0);
}

TEST_F(CatalogTest, ItemNameIsRequired) {
    // A space and a tab are trimmed away, which leaves an empty name.
    auto saved = db.run(items::upsert, 1, std::nullopt, ItemInput{" \t", {}, {}, {}, "1", {}});
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().text(), "Item name is required");
}

TEST_F(CatalogTest, ItemUpdateKeepsItsBusinessAndReturnsTheGivenId) {
    const auto id =
        expect_ok(db.run(items::upsert, 1, std::nullopt, ItemInput{"A", {}, {}, {}, "1", {}}));
    // The update names a tax id, so a rate of the same business has to exist first.
    const auto vat = expect_ok(db.run(tax_rates::insert, 1, TaxInput{"VAT", "20"}, std::nullopt));
    EXPECT_EQ(expect_ok(db.run(items::upsert, 1, id,
                               ItemInput{"B", {}, {}, "h", "2", {std::to_string(vat)}})),
              id);
    EXPECT_EQ(item(id)["name"], "B");
    EXPECT_EQ(item(id)["unit"], "h");
    // Another business's item, or no item, is not found.
    for (const auto& [business, item_id] :
         {std::pair<std::int64_t, std::int64_t>{2, id}, {1, 999}}) {
        // The first pair names an existing item through the wrong business, the second an id that
        // does not exist. Both give the same error, so a caller cannot tell them apart.
        auto saved = db.run(items::upsert, business, item_id, ItemInput{"C", {}, {}, {}, "3", {}});
        ASSERT_FALSE(saved.has_value());
        EXPECT_EQ(saved.error().text(), "not found");
    }
    // The name is still the one from the successful update, so the refused saves wrote nothing.
    EXPECT_EQ(item(id)["name"], "B");
}

TEST_F(CatalogTest, AnItemTakesOnlyItsBusinesssRates) {
    const auto theirs = expect_ok(db.run(tax_rates::insert, 2, TaxInput{"X", "10"}, std::nullopt));
    // A rate of business 2, a text that is no id and an empty string are all refused with the same
    // message.
    for (const std::string& tax : {std::to_string(theirs), std::string("VAT"), std::string("")}) {
        auto saved = db.run(items::upsert, 1, std::nullopt, ItemInput{"A", {}, {}, {}, "1", {tax}});
        ASSERT_FALSE(saved.has_value()) << tax;
        EXPECT_EQ(saved.error().text(), "Choose a tax rate");
    }
    auto conn = db.lock();
    EXPECT_EQ(scalar(*conn, "SELECT COUNT(*) FROM items"), 0);
}

TEST(TaxIdsJson, WritesACompactArrayOfStrings) {
    EXPECT_EQ(items::tax_ids_json({}), "[]");
    EXPECT_EQ(items::tax_ids_json({"1", "3"}), R"(["1","3"])");
    EXPECT_EQ(items::tax_ids_json({"a\"b\\", "\x01", "é"}), R"(["a\"b\\","\u0001","é"])");
}

}  // namespace
}  // namespace tv_db
