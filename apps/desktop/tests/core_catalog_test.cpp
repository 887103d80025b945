/*
 * Sends the tax rate and item commands through the base fixture and checks the replies together
 * with the rows they leave in the database. Each fixture class creates its businesses before the
 * test body runs. Helpers then wrap one command each, so a test saves, gets back an id or an error
 * text, and hands that id to later calls. Where a reply alone would not prove what was stored, the
 * tests read the table with plain SQL.
 */
#include "core_fixture.hpp"

namespace core_test {
namespace {

class TaxCommands : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        business = create_business({{"name", "Acme"}});
    }
    // A null id asks for a new rate, any other id changes that rate. The reply is the id in both
    // cases.
    std::int64_t save(json input, json id = nullptr) {
        return ok("save_tax", {{"business_id", business}, {"id", id}, {"input", input}})
            .get<std::int64_t>();
    }
    // Takes the same arguments as save but expects the command to fail, and gives back the error
    // text.
    std::string refuse(json input, json id = nullptr) {
        return refused("save_tax", {{"business_id", business}, {"id", id}, {"input", input}});
    }
    // "name:is_default" of every rate, archived ones included, in list order.
    std::string defaults() {
        std::string out;
        // Archived rates have to be listed too, or a rate that lost its default by being archived
        // would vanish from the text instead of showing ":0".
        for (const auto& r :
             ok("list_taxes", {{"business_id", business}, {"include_archived", true}}))
            out += (out.empty() ? "" : " ") + r["name"].get<std::string>() + ":" +
                   std::to_string(r["is_default"].get<int>());
        return out;
    }
    std::int64_t business = 0;
};

// The lower bound is exclusive and the upper one inclusive: -99.99 and 100 are stored, -100 and
// 100.01 are refused.
TEST_F(TaxCommands, RateMustLieAboveMinus100UpTo100) {
    struct Case {
        const char* rate;
        const char* stored;  // null: refused
    };
    // Rates are stored as trimmed text, so " 7.50 " keeps its last zero. "1e2" would be 100 and in
    // range, so its refusal shows that the notation itself is not accepted. The last case uses the
    // typographic minus sign, which prices accept and rates do not.
    const Case cases[] = {
        {"100", "100"},      {"-99.99", "-99.99"}, {"0", "0"},       {" 7.50 ", "7.50"},
        {"-100", nullptr},   {"100.01", nullptr},  {"   ", nullptr}, {"", nullptr},
        {"twenty", nullptr}, {"1e3", nullptr},     {"1e2", nullptr}, {"\u221215", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        if (c.stored) {
            const auto id = save({{"name", "T"}, {"rate", c.rate}});
            EXPECT_EQ(rows("SELECT rate FROM tax_rates WHERE id = ?1", {id})[0]["rate"], c.stored);
        } else {
            // Text that is no number and a number out of range give the same message.
            EXPECT_EQ(refuse({{"name", "T"}, {"rate", c.rate}}),
                      "Tax rate must be a number between -100 and 100");
        }
    }
    // The rate is valid here, so only the blank name can cause the refusal.
    EXPECT_EQ(refuse({{"name", "  "}, {"rate", "10"}}), "Tax name is required");
    // A JSON number fails while the arguments are read, before the range is looked at, hence the
    // different message for a value that would be in range.
    EXPECT_EQ(refuse({{"name", "T"}, {"rate", 20}}),
              "invalid args `input` for command `save_tax`: invalid type: integer `20`, "
              "expected a string");
    // The other saves leave `compound` out and pass. An explicit null is not the same as leaving
    // it out.
    EXPECT_EQ(refuse({{"name", "T"}, {"rate", "20"}, {"compound", nullptr}}),
              "invalid args `input` for command `save_tax`: invalid type: null, expected a "
              "boolean");
}

TEST_F(TaxCommands, OneDefaultPerBusinessAndArchivingDropsIt) {
    const auto a = save({{"name", "A"}, {"rate", "10"}, {"is_default", true}});
    const auto b = save({{"name", "B"}, {"rate", "20"}, {"is_default", true}});
    // Saving B as the default took the flag from A in the same command.
    EXPECT_EQ(defaults(), "A:0 B:1");
    // Changing a rate by its id answers the same id and can take the default back from another
    // rate.
    EXPECT_EQ(save({{"name", "A2"}, {"rate", "10"}, {"is_default", true}}, a), a);
    EXPECT_EQ(defaults(), "A2:1 B:0");
    ok("archive_tax", {{"business_id", business}, {"id", a}});
    // Archiving clears the flag and passes it to no other rate, so a business may have no default
    // at all.
    EXPECT_EQ(defaults(), "A2:0 B:0");
    // An archived rate can still be changed.
    save({{"name", "A3"}, {"rate", "11"}}, a);
    EXPECT_EQ(defaults(), "A3:0 B:0");
    (void)b;
}

// Both ids must look the same to the caller: 999 exists nowhere, `foreign` exists but belongs to
// another business.
TEST_F(TaxCommands, SavingAnUnknownRateFailsAndKeepsTheDefault) {
    const auto a = save({{"name", "A"}, {"rate", "10"}, {"is_default", true}});
    const auto other = create_business({{"name", "Other"}});
    const auto foreign =
        ok("save_tax",
           {{"business_id", other}, {"id", nullptr}, {"input", {{"name", "X"}, {"rate", "5"}}}})
            .get<std::int64_t>();
    for (const std::int64_t id : {std::int64_t{999}, foreign}) {
        SCOPED_TRACE(id);
        // The refused save also asks to become the default. Were A's flag cleared before the
        // missing row is noticed, and not restored, the next check would read "A:0".
        EXPECT_EQ(refuse({{"name", "B"}, {"rate", "20"}, {"is_default", true}}, id), "not found");
        EXPECT_EQ(defaults(), "A:1");
    }
    EXPECT_EQ(rows("SELECT name FROM tax_rates WHERE id = ?1", {foreign})[0]["name"], "X");
    (void)a;
}

// Clearing the old default and writing the new rate must succeed or fail together. Triggers make
// the second part fail.
TEST_F(TaxCommands, AFailedWriteKeepsTheOtherRatesDefault) {
    save({{"name", "A"}, {"rate", "10"}, {"is_default", true}});
    const auto b = save({{"name", "B"}, {"rate", "20"}});
    // Fires only for updates that set the name, and only for the name 'Boom', so a statement that
    // merely clears the other rates' flags still goes through.
    exec(
        "CREATE TRIGGER refuse_boom BEFORE UPDATE OF name ON tax_rates WHEN NEW.name = 'Boom' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // A new rate takes the insert path, which the update trigger does not cover.
    exec(
        "CREATE TRIGGER refuse_boom_insert BEFORE INSERT ON tax_rates WHEN NEW.name = 'Boom' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_EQ(refuse({{"name", "Boom"}, {"rate", "20"}, {"is_default", true}}, b),
              "database error: refused");
    EXPECT_EQ(refuse({{"name", "Boom"}, {"rate", "20"}, {"is_default", true}}),
              "database error: refused");
    // A is still the default after both a failed change and a failed insert.
    EXPECT_EQ(defaults(), "A:1 B:0");
}

TEST_F(TaxCommands, NewRatesSortAfterEveryRateArchivedOnesIncluded) {
    const auto first = save({{"name", "First"}, {"rate", "1"}});
    const auto last = save({{"name", "Last"}, {"rate", "2"}});
    ok("archive_tax", {{"business_id", business}, {"id", last}});
    const auto next = save({{"name", "Next"}, {"rate", "3"}});
    const auto sort = [&](std::int64_t id) {
        return count("SELECT sort FROM tax_rates WHERE id = ?1", {id});
    };
    EXPECT_EQ(sort(first), 1);
    EXPECT_EQ(sort(last), 2);
    // The archived rate keeps its place 2. Numbering from the active rates alone would hand out 2
    // a second time.
    EXPECT_EQ(sort(next), 3);

    // Null and false both hide archived rates, and so does leaving the key out, as checked below.
    for (const json& flag : {json(nullptr), json(false)}) {
        json names = json::array();
        for (const auto& r :
             ok("list_taxes", {{"business_id", business}, {"include_archived", flag}}))
            names.push_back(r["name"]);
        EXPECT_EQ(names, json({"First", "Next"}));
    }
    EXPECT_EQ(ok("list_taxes", {{"business_id", business}}).size(), 2u);
    EXPECT_EQ(ok("list_taxes", {{"business_id", business}, {"include_archived", true}}).size(), 3u);
}

TEST_F(TaxCommands, PresetAddsOnlyTheRatesNotAlreadyActive) {
    // Differs from the preset's name only in case, which is enough to count as already present.
    save({{"name", "vat 20%"}, {"rate", "20"}});
    const auto archived = save({{"name", "VAT 0%"}, {"rate", "0"}});
    ok("archive_tax", {{"business_id", business}, {"id", archived}});
    // Of the three GB rates "vat 20%" is active, so 5% and 0% are added. The archived "VAT 0%"
    // does not count as present. The country code may be lower case.
    EXPECT_EQ(ok("apply_tax_preset", {{"business_id", business}, {"country", "gb"}}), 2);
    EXPECT_EQ(ok("apply_tax_preset", {{"business_id", business}, {"country", "GB"}}), 0);
    json active = json::array();
    for (const auto& r : ok("list_taxes", {{"business_id", business}}))
        active.push_back({r["name"], r["rate"], r["is_default"]});
    EXPECT_EQ(active, json({{"vat 20%", "20", 0}, {"VAT 5%", "5", 0}, {"VAT 0%", "0", 0}}));
    // An unknown country, an empty one or one with a stray space adds nothing and is still no
    // error.
    for (const char* country : {"OTHER", "XX", " gb", ""})
        EXPECT_EQ(ok("apply_tax_preset", {{"business_id", business}, {"country", country}}), 0)
            << country;
    // One saved, one archived and two from the preset make 4; the repeated and unknown calls added
    // no row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tax_rates"), 4);
}

class ItemCommands : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        // The order matters: the tests write the ids 1 and 2 out as literals for the first and
        // second business.
        create_business({{"name", "Acme"}});
        create_business({{"name", "Other"}});
    }
    std::int64_t save(json input, json id = nullptr) {
        return ok("save_item", {{"business_id", 1}, {"id", id}, {"input", input}})
            .get<std::int64_t>();
    }
    // Reduces the reply to the names in list order, so one comparison checks both the selection
    // and the sorting.
    json list(json search, json include_archived = nullptr) {
        json names = json::array();
        for (const auto& r :
             ok("list_items",
                {{"business_id", 1}, {"search", search}, {"include_archived", include_archived}}))
            names.push_back(r["name"]);
        return names;
    }
};

TEST_F(ItemCommands, PriceTextIsReadLeniently) {
    // The last separator decides: "1,234.50" and "1.234,50" both give 1234.50, and a lone comma as
    // in "12,50" is the decimal point. Currency signs and outer spaces are dropped, the
    // typographic minus becomes "-", and empty text means 0.
    const std::pair<json, const char*> cases[] = {
        {"$1,234.50", "1234.50"}, {"12,50", "12.50"}, {"12,50 €", "12.50"}, {"1.234,50", "1234.50"},
        {" 19.90 ", "19.90"},     {"-5", "-5"},       {"\u22125", "-5"},    {"", "0"},
    };
    for (const auto& [typed, stored] : cases) {
        SCOPED_TRACE(typed.dump());
        const auto id = save({{"name", "Widget"}, {"unit_price", typed}});
        EXPECT_EQ(rows("SELECT unit_price FROM items WHERE id = ?1", {id})[0]["unit_price"],
                  stored);
    }
    const auto absent = save({{"name", "No price"}});
    EXPECT_EQ(rows("SELECT unit_price FROM items WHERE id = ?1", {absent})[0]["unit_price"], "0");
    // What does not read is refused, never stored as 0.
    for (const char* typed : {"abc", "1e2", "1/2"}) {
        SCOPED_TRACE(typed);
        const auto reply =
            call("save_item", {{"business_id", 1},
                               {"id", nullptr},
                               {"input", {{"name", "Widget"}, {"unit_price", typed}}}});
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.text, "Price must be a number");
    }
    // Eight cases and the item without a price make 9 rows, so the three refused saves left
    // nothing behind.
    EXPECT_EQ(rows("SELECT id FROM items").size(), std::size(cases) + 1);
}

TEST_F(ItemCommands, FieldsAreCleanedAndTaxIdsKeptAsTexts) {
    // Gives the id as text, because an item's tax_ids is a list of strings.
    auto rate = [&](const char* name) {
        return std::to_string(
            ok("save_tax",
               {{"business_id", 1}, {"id", nullptr}, {"input", {{"name", name}, {"rate", "5"}}}})
                .get<std::int64_t>());
    };
    const std::string one = rate("A"), two = rate("B");
    const auto id = save({{"name", " Consulting "},
                          {"description", "   "},
                          {"sku", " C-1 "},
                          {"tax_ids", {two, one, two}}});
    const json item = rows("SELECT * FROM items WHERE id = ?1", {id})[0];
    EXPECT_EQ(item["name"], "Consulting");
    EXPECT_EQ(item["description"], nullptr);
    EXPECT_EQ(item["sku"], "C-1");
    EXPECT_EQ(item["unit"], nullptr);
    // The order and the repeated id are kept as sent; the list is neither sorted nor made unique.
    EXPECT_EQ(item["tax_ids"], json({two, one, two}));
    EXPECT_EQ(
        rows("SELECT tax_ids FROM items WHERE id = ?1", {save({{"name", "Plain"}})})[0]["tax_ids"],
        json::array());

    EXPECT_EQ(
        refused("save_item", {{"business_id", 1}, {"id", nullptr}, {"input", {{"name", ""}}}}),
        "Item name is required");
    // A numeric id is refused rather than turned into text.
    EXPECT_EQ(refused("save_item", {{"business_id", 1},
                                    {"id", nullptr},
                                    {"input", {{"name", "X"}, {"tax_ids", {1}}}}}),
              "invalid args `input` for command `save_item`: invalid type: integer `1`, expected "
              "a string");
    EXPECT_EQ(refused("save_item", {{"business_id", 1},
                                    {"id", nullptr},
                                    {"input", {{"name", "X"}, {"unit_price", 5}}}}),
              "invalid args `input` for command `save_item`: invalid type: integer `5`, expected a "
              "string");
    // An id of another business changes nothing.
    EXPECT_EQ(
        refused("save_item", {{"business_id", 2}, {"id", id}, {"input", {{"name", "Stolen"}}}}),
        "not found");
    EXPECT_EQ(rows("SELECT name FROM items WHERE id = ?1", {id})[0]["name"], "Consulting");
}

TEST_F(ItemCommands, ListSearchesNameDescriptionAndSkuAndHidesArchived) {
    // Mixed case in the names shows that sorting ignores it: by bytes, "Date" would come before
    // "banana".
    save({{"name", "banana"}, {"sku", "FR-01"}});
    const auto apple = save({{"name", "Apple"}, {"description", "Green fruit"}});
    save({{"name", "cherry"}});
    save({{"name", "Date"}}, nullptr);
    ok("save_item", {{"business_id", 2}, {"id", nullptr}, {"input", {{"name", "Elsewhere"}}}});
    for (const json& search : {json(nullptr), json(""), json("   ")})
        EXPECT_EQ(list(search), json({"Apple", "banana", "cherry", "Date"})) << search;
    // Found through the description, whatever the case.
    EXPECT_EQ(list("GREEN"), json({"Apple"}));
    // Found through the SKU "FR-01", after the outer spaces of the search are dropped.
    EXPECT_EQ(list(" fr-0 "), json({"banana"}));
    // The underscore stands for the second "a" of "anan" in "banana".
    EXPECT_EQ(list("an_n"), json({"banana"}));  // '_' is a wildcard

    EXPECT_TRUE(
        ok("archive_item", {{"business_id", 1}, {"id", apple}, {"archived", true}}).is_null());
    EXPECT_EQ(list(nullptr), json({"banana", "cherry", "Date"}));
    // Here the flag adds archived items to the active ones. The customer list's `archived` selects
    // one group or the other instead.
    EXPECT_EQ(list(nullptr, true), json({"Apple", "banana", "cherry", "Date"}));
    ok("archive_item", {{"business_id", 1}, {"id", apple}, {"archived", false}});
    EXPECT_EQ(list(nullptr), json({"Apple", "banana", "cherry", "Date"}));
    // The flag has no default, so a call without it fails rather than being read as an archive or
    // a restore.
    EXPECT_EQ(refused("archive_item", {{"business_id", 1}, {"id", apple}}),
              "invalid args `archived` for command `archive_item`: command archive_item missing "
              "required key archived");
}

}  // namespace
}  // namespace core_test
