/*
 * Runs the business commands end to end against a fresh data folder: creating, updating,
 * archiving, bootstrap, and setting or drawing a logo. A case sends JSON through the dispatcher
 * with ok, refused or call, then checks the reply text, the rows read back by SQL and the files
 * under the data folder. Refusals are compared word for word, so the messages and the order in
 * which checks run are part of what is fixed here. The logo cases share a fixture that first
 * creates one business and writes source pictures outside the data folder.
 */
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <regex>
#include <set>
#include <thread>

#include "core_fixture.hpp"
#include "picture_fixtures.hpp"
#include "png_fixture.hpp"
#include "trial_stopper.hpp"
#include "tv_core/base64.hpp"
#include "tv_pdf/logo.hpp"

namespace core_test {
namespace {

// Compared as a whole array with the rows in id order, so both the names and the order in which
// they are inserted must match.
const json CATEGORIES = {"Travel",    "Software & Subscriptions", "Office Supplies", "Equipment",
                         "Marketing", "Professional Fees",        "Utilities",       "Other"};

using BusinessCommands = CoreTest;

TEST_F(BusinessCommands, CountryPresetGivesItsRatesAndLabelAndEveryBusinessItsCategories) {
    struct Case {
        const char* country;
        bool apply_preset;
        json rates;  // [name, rate, is_default, sort]
        json label;
        const char* stored_country;
    };
    // The label and the rates come separately: "gb" without the preset still has its VAT label but
    // gets no rates, and "OTHER" has a label with no rates to add. Lower-case "gb" is matched,
    // while " GB" with its leading space finds neither rates nor label, although it is stored as
    // "GB".
    const Case cases[] = {
        {"gb",
         true,
         {{"VAT 20%", "20", 1, 0}, {"VAT 5%", "5", 0, 1}, {"VAT 0%", "0", 0, 2}},
         "VAT Reg. No.",
         "gb"},
        {"gb", false, json::array(), "VAT Reg. No.", "gb"},
        // Matched untrimmed, stored trimmed.
        {" GB", true, json::array(), nullptr, "GB"},
        {"OTHER", true, json::array(), "Tax ID", "OTHER"},
        {"CA", true, json::array(), "GST/HST No.", "CA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.country);
        const auto id = create_business(
            {{"name", "Acme"}, {"country", c.country}, {"currency", "GBP"}, {"locale", "en-GB"}},
            c.apply_preset);
        // The rows arrive as objects, so each is rebuilt as [name, rate, is_default, sort] to
        // compare with the table above. The rate is text, which keeps "9.975" exact.
        json rates = json::array();
        for (const auto& r : rows("SELECT name, rate, is_default, sort FROM tax_rates WHERE "
                                  "business_id = ?1 ORDER BY sort",
                                  {id}))
            rates.push_back({r["name"], r["rate"], r["is_default"], r["sort"]});
        // The empty rates in the CA case are not what is expected. This branch checks that there
        // are eight rows and that the last, with sort 7, is QST. The ASSERT stops the test before
        // rates[7] is read from a shorter array.
        if (std::string(c.country) == "CA") {
            ASSERT_EQ(rates.size(), 8u);
            EXPECT_EQ(rates[7], json({"QST", "9.975", 0, 7}));
        } else {
            EXPECT_EQ(rates, c.rates);
        }
        json categories = json::array();
        for (const auto& r :
             rows("SELECT name FROM expense_categories WHERE business_id = ?1 ORDER BY id", {id}))
            categories.push_back(r["name"]);
        EXPECT_EQ(categories, CATEGORIES);
        const json business = ok("get_business", {{"business_id", id}});
        EXPECT_EQ(business["tax_id_label"], c.label);
        EXPECT_EQ(business["country"], c.stored_country);
    }
}

TEST_F(BusinessCommands, LeftOutMembersTakeTheDefaults) {
    // The command itself refuses input without a currency, as TheCurrencyIsACodeOfThreeLetters
    // checks, so the USD expected below is filled in by the create_business helper and is no
    // default of the command.
    const auto id = create_business({{"name", "  Acme  "}});
    const json b = ok("get_business", {{"business_id", id}});
    EXPECT_EQ(b["name"], "Acme");
    EXPECT_EQ(b["currency"], "USD");
    EXPECT_EQ(b["locale"], "");
    EXPECT_EQ(b["date_format"], "MMM D, YYYY");
    EXPECT_EQ(b["payment_terms_days"], 30);
    EXPECT_EQ(b["quote_validity_days"], 30);
    EXPECT_EQ(b["price_mode"], "exclusive");
    EXPECT_EQ(b["tax_rounding"], "per_line");
    EXPECT_EQ(b["extra_ids"], json::array());
    EXPECT_EQ(b["legal_name"], nullptr);
    EXPECT_EQ(b["archived_at"], nullptr);
}

TEST_F(BusinessCommands, InputIsCleanedAsStored) {
    struct Case {
        const char* name;
        json input;
        const char* column;
        json stored;
    };
    // Each case compares just the column it names. The date format is chosen in steps: a typed one
    // wins after trimming, a blank one counts as left out, then the locale decides ("de-DE" gives
    // DD.MM.YYYY), and an unknown locale falls back to "MMM D, YYYY". Unlike the currency and the
    // email, the locale keeps its surrounding spaces.
    const Case cases[] = {
        {"locale's date format", {{"locale", "fr-FR"}}, "date_format", "D MMMM YYYY"},
        {"unknown locale", {{"locale", "xx"}}, "date_format", "MMM D, YYYY"},
        {"typed date format wins",
         {{"locale", "fr-FR"}, {"date_format", " YYYY-MM-DD "}},
         "date_format",
         "YYYY-MM-DD"},
        {"blank date format",
         {{"locale", "de-DE"}, {"date_format", "  "}},
         "date_format",
         "DD.MM.YYYY"},
        {"currency upper-cased", {{"currency", "eur"}}, "currency", "EUR"},
        {"currency trimmed", {{"currency", " chf "}}, "currency", "CHF"},
        {"locale kept", {{"locale", " en-gb "}}, "locale", " en-gb "},
        {"blank optional is NULL", {{"legal_name", " \t "}}, "legal_name", nullptr},
        {"optional trimmed", {{"email", " a@b.c "}}, "email", "a@b.c"},
        {"extra ids",
         {{"extra_ids", {{{"label", "SIRET"}, {"value", "1 2"}}}}},
         "extra_ids",
         {{{"label", "SIRET"}, {"value", "1 2"}}}},
        {"price mode stored as sent", {{"price_mode", "gross"}}, "price_mode", "gross"},
        {"days",
         {{"payment_terms_days", 14}, {"quote_validity_days", 0}},
         "payment_terms_days",
         14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json input = c.input;
        // Added to a copy, since the cases are const and a create without a name would be refused
        // before the column under test is stored.
        input["name"] = "Acme";
        const auto id = create_business(input);
        EXPECT_EQ(ok("get_business", {{"business_id", id}})[c.column], c.stored);
    }
}

TEST_F(BusinessCommands, NameIsRequired) {
    // The name made of spaces around U+00A0 must count as blank, so trimming has to know the
    // no-break space and not just ASCII white space.
    for (const json& input : {json::object(), json{{"name", " \u00a0 "}}}) {
        EXPECT_EQ(refused("create_business", {{"input", input}, {"apply_preset", true}}),
                  "Business name is required");
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM businesses"), 0);
    const auto id = create_business({{"name", "Acme"}});
    EXPECT_EQ(refused("update_business", {{"business_id", id}, {"input", {{"name", ""}}}}),
              "Business name is required");
}

TEST_F(BusinessCommands, TheCurrencyIsACodeOfThreeLetters) {
    const auto id = create_business({{"name", "Acme"}, {"currency", " eur "}});
    EXPECT_EQ(ok("get_business", {{"business_id", id}})["currency"], "EUR");
    // The whole table as text. Comparing it again at the end shows that none of the refusals, by
    // create or by update, added a row or touched a column.
    const std::string before = json(rows("SELECT * FROM businesses")).dump();
    // "E1R" has the right length but holds a digit. The euro sign is one character but three bytes
    // in UTF-8, so a check that counted bytes without looking at them would let it through.
    for (const char* currency : {"EURO", "", "   ", "E1R", "\u20ac"}) {
        SCOPED_TRACE(currency);
        const json input = {{"name", "Acme"}, {"currency", currency}};
        EXPECT_EQ(refused("create_business", {{"input", input}, {"apply_preset", false}}),
                  "Invalid currency");
        EXPECT_EQ(refused("update_business", {{"business_id", id}, {"input", input}}),
                  "Invalid currency");
    }
    // A currency left out is refused like a blank one. On update too it is required, unlike the
    // members that keep their stored value when left out.
    EXPECT_EQ(refused("create_business", {{"input", {{"name", "Acme"}}}, {"apply_preset", false}}),
              "Invalid currency");
    EXPECT_EQ(refused("update_business", {{"business_id", id}, {"input", {{"name", "Acme"}}}}),
              "Invalid currency");
    EXPECT_EQ(json(rows("SELECT * FROM businesses")).dump(), before);
}

TEST_F(BusinessCommands, RecordsAreCheckedByTheReader) {
    // Neither input here has a currency, yet both refusals are about the arguments, so the
    // arguments are read and typed before the command makes its own checks. A number sent as text
    // is not converted.
    EXPECT_EQ(refused("create_business", {{"input", {{"name", "A"}, {"payment_terms_days", "30"}}},
                                          {"apply_preset", false}}),
              "invalid args `input` for command `create_business`: invalid type: string "
              "\"30\", expected i64");
    EXPECT_EQ(refused("create_business", {{"input", {{"name", "A"}}}}),
              "invalid args `apply_preset` for command `create_business`: command "
              "create_business missing required key apply_preset");
}

TEST_F(BusinessCommands, TheFirstBusinessAndOneCreatedWhenNoneIsActiveBecomeActive) {
    // Settings of the whole program are the rows with business_id 0. The value is JSON text, and a
    // plain number in it casts straight to the id.
    const auto active = [&] {
        return count(
            "SELECT CAST(value AS INTEGER) FROM settings WHERE business_id = 0 AND key = ?1",
            {"active_business_id"});
    };
    const auto first = create_business({{"name", "First"}});
    EXPECT_EQ(active(), first);
    create_business({{"name", "Second"}});
    EXPECT_EQ(active(), first);

    // Done in SQL because archive_business refuses to archive the last active business. The
    // setting still holds the first id, but that business is now archived, so the next one created
    // must take its place.
    exec("UPDATE businesses SET archived_at = datetime('now')");
    const auto third = create_business({{"name", "Third"}});
    EXPECT_EQ(active(), third);

    // A stored choice that is not JSON counts as none.
    exec("UPDATE settings SET value = 'x{' WHERE business_id = 0 AND key = 'active_business_id'");
    const auto fourth = create_business({{"name", "Fourth"}});
    EXPECT_EQ(active(), fourth);
    // Four creates wrote this setting more than once, so it must be replaced in place and not
    // added as a second row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM settings WHERE business_id = 0"), 1);
}

TEST_F(BusinessCommands, AFailedCreateLeavesNothingBehind) {
    // Writing active_business_id is the last step; when it fails, the business,
    // its rates, categories and activity entry must go too, so a retry cannot
    // make a duplicate.
    exec(
        "CREATE TRIGGER refuse_settings BEFORE INSERT ON settings BEGIN "
        "SELECT RAISE(ABORT, 'settings are read-only'); END");
    // RAISE(ABORT) undoes just the refused INSERT; SQLite keeps what earlier statements of the
    // same transaction wrote. The tables below are therefore empty only if the command rolls back
    // its own work. The preset is applied so that there are tax rates to lose as well.
    EXPECT_EQ(refused("create_business",
                      {{"input", {{"name", "Acme"}, {"country", "GB"}, {"currency", "GBP"}}},
                       {"apply_preset", true}}),
              "database error: settings are read-only");
    for (const char* table : {"businesses", "tax_rates", "expense_categories", "activity_log"})
        EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + table), 0) << table;

    exec("DROP TRIGGER refuse_settings");
    const auto id = create_business({{"name", "Acme"}});
    EXPECT_EQ(count("SELECT COUNT(*) FROM businesses"), 1);
    const auto log =
        rows("SELECT business_id, entity, entity_id, action, detail FROM activity_log");
    // One entry, from the create that succeeded; an entry left by the failed one would make it
    // two.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], json({{"business_id", id},
                            {"entity", "business"},
                            {"entity_id", id},
                            {"action", "created"},
                            {"detail", "Acme"}}));
}

TEST_F(BusinessCommands, UpdateKeepsWhatTheInputLeavesOutOrBlank) {
    // The values differ from the defaults (14 and 7 days against 30, inclusive against exclusive,
    // per_document against per_line), so an update that reset a member to its default would show
    // below.
    const auto id = create_business({{"name", "Acme"},
                                     {"legal_name", "Acme Ltd"},
                                     {"date_format", "DD/MM/YYYY"},
                                     {"payment_terms_days", 14},
                                     {"quote_validity_days", 7},
                                     {"price_mode", "inclusive"},
                                     {"tax_rounding", "per_document"},
                                     {"logo_path", "logos/x.png"}});
    ASSERT_TRUE(ok("update_business", {{"business_id", id},
                                       {"input",
                                        {{"name", " Acme 2 "},
                                         {"legal_name", "   "},
                                         {"date_format", " "},
                                         {"price_mode", ""},
                                         {"currency", "usd"}}}})
                    .is_null());
    const json b = ok("get_business", {{"business_id", id}});
    EXPECT_EQ(b["name"], "Acme 2");
    // A blank means different things by member: it clears an optional text such as legal_name to
    // NULL, but leaves date_format and price_mode as they were. The page can therefore empty the
    // first kind but not the second.
    EXPECT_EQ(b["legal_name"], nullptr);
    EXPECT_EQ(b["date_format"], "DD/MM/YYYY");
    EXPECT_EQ(b["payment_terms_days"], 14);
    EXPECT_EQ(b["quote_validity_days"], 7);
    EXPECT_EQ(b["price_mode"], "inclusive");
    EXPECT_EQ(b["tax_rounding"], "per_document");
    EXPECT_EQ(b["currency"], "USD");
    // Left out, the logo reference goes (the page sends it back with its edits).
    EXPECT_EQ(b["logo_path"], nullptr);

    // Zero days is a value and not the same as leaving the member out. It must replace the stored
    // 14, so the command has to test for presence and not for a non-zero number.
    ok("update_business",
       {{"business_id", id},
        {"input", {{"name", "Acme"}, {"currency", "USD"}, {"payment_terms_days", 0}}}});
    EXPECT_EQ(ok("get_business", {{"business_id", id}})["payment_terms_days"], 0);
    // An unknown id changes nothing and says so.
    EXPECT_EQ(refused("update_business",
                      {{"business_id", 999}, {"input", {{"name", "Ghost"}, {"currency", "USD"}}}}),
              "not found");
    EXPECT_EQ(count("SELECT COUNT(*) FROM businesses WHERE name = 'Ghost'"), 0);
}

TEST_F(BusinessCommands, GetBusinessOfNoRowIsNotFound) {
    EXPECT_EQ(refused("get_business", {{"business_id", 5}}), "not found");
}

TEST_F(BusinessCommands, TheOnlyActiveBusinessCannotBeArchived) {
    const auto first = create_business({{"name", "First"}});
    EXPECT_EQ(refused("archive_business", {{"business_id", first}}),
              "You can't archive your only business");
    // Archived businesses do not count towards the last one: with two rows in the table, archiving
    // the first succeeds and then the second is refused.
    const auto second = create_business({{"name", "Second"}});
    EXPECT_TRUE(ok("archive_business", {{"business_id", first}}).is_null());
    EXPECT_EQ(refused("archive_business", {{"business_id", second}}),
              "You can't archive your only business");

    // Archived businesses stay readable and changeable, but leave bootstrap.
    const json archived = ok("get_business", {{"business_id", first}});
    EXPECT_TRUE(archived["archived_at"].is_string());
    ok("update_business",
       {{"business_id", first}, {"input", {{"name", "Renamed"}, {"currency", "USD"}}}});
    EXPECT_EQ(ok("get_business", {{"business_id", first}})["name"], "Renamed");
    const json boot = ok("bootstrap");
    ASSERT_EQ(boot["businesses"].size(), 1u);
    EXPECT_EQ(boot["businesses"][0]["id"], second);
}

TEST_F(BusinessCommands, BootstrapReportsBusinessesSettingsAndTheDataFolder) {
    const json empty = ok("bootstrap");
    // The whole object is compared, so a member added to the reply, or a new program version,
    // needs a change here too. Before the first business there is no active_business_id among the
    // settings.
    EXPECT_EQ(empty, json({{"app_settings", json::object()},
                           {"businesses", json::array()},
                           {"data_dir", data_dir().string()},
                           {"platform", "linux"},
                           {"startup_notice", nullptr},
                           {"version", "1.0.1"}}));
    const auto id = create_business({{"name", "Acme"}});
    ok("set_app_setting", {{"key", "ui_language"}, {"value", "de"}});
    // Written straight into the table beside the ordinary program settings, where a bootstrap that
    // copied all rows of business 0 would pick it up.
    exec(
        "INSERT INTO settings (business_id, key, value) VALUES (0, 'smtp_password', '\"s3cret\"')");
    // Uses call and not ok because the raw text matters: parsing into json sorts the keys, which
    // would hide their order in the reply. The search for the password also covers the whole text
    // and not one member.
    const auto reply = call("bootstrap", json::object());
    ASSERT_TRUE(reply.ok);
    // Generic maps: keys in ascending byte order.
    EXPECT_TRUE(reply.text.starts_with("{\"app_settings\":{\"active_business_id\":"));
    EXPECT_EQ(reply.text.find("s3cret"), std::string::npos);
    const json boot = json::parse(reply.text);
    // An exact match, so the smtp_password key must be missing as well as its value.
    EXPECT_EQ(boot["app_settings"], json({{"active_business_id", id}, {"ui_language", "de"}}));
    EXPECT_EQ(boot["businesses"][0]["name"], "Acme");
}

// Fixture for the logo cases. A case writes a picture with source or source_of, then passes its
// path to set_logo, which expects success and returns the stored path, or to refuse_logo, which
// returns the refusal text.
class BusinessLogo : public CoreTest {
  protected:
    // The business (id 1) whose logo the cases set.
    void SetUp() override {
        // Must come first: it opens the state that create_business calls into. In the new database
        // the business gets id 1, which refuse_logo and many cases use as a fixed number.
        CoreTest::SetUp();
        create_business({{"name", "Acme"}});
    }
    // Takes json and not a string, so that a case can pass null, which removes the logo.
    json set_logo(std::int64_t business_id, json source) {
        return ok("set_business_logo", {{"business_id", business_id}, {"source_path", source}});
    }
    std::string refuse_logo(json source) {
        return refused("set_business_logo", {{"business_id", 1}, {"source_path", source}});
    }
    // A real picture of the given file size.
    fs::path source(const std::string& name, std::size_t size = 0) {
        // Size 0 stands for the small picture as it is; any other size asks for a picture file of
        // that many bytes.
        return source_of(name, size == 0 ? tv_test::small_png() : tv_test::small_png_of_size(size));
    }
    fs::path source_of(const std::string& name, const std::string& bytes) {
        const fs::path path = outside() / name;
        write_file(path, bytes);
        return path;
    }
};

TEST_F(BusinessLogo, IsCopiedUnderANewNameAndItsPathStored) {
    // A second business beside the one from SetUp, so a file name that carried a fixed id 1 would
    // fail.
    const auto id = create_business({{"name", "Acme"}});
    const fs::path src = source("Logo.PNG");
    // The file name ends in the time in whole seconds since 1970. Taking the clock before and
    // after the call gives bounds that hold even when the second changes in between.
    const auto before = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const json path = set_logo(id, src.string());
    const auto after = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    ASSERT_TRUE(path.is_string());
    std::smatch m;
    const std::string text = path.get<std::string>();
    // The match covers the whole text: the path is relative to the files folder, uses a forward
    // slash, and has the extension in lower case although the source is named Logo.PNG.
    ASSERT_TRUE(std::regex_match(text, m, std::regex("logos/business-(\\d+)-(\\d+)\\.png")))
        << text;
    EXPECT_EQ(std::stoll(m[1]), id);
    EXPECT_GE(std::stoll(m[2]), before);
    EXPECT_LE(std::stoll(m[2]), after);
    EXPECT_EQ(read_file(data_dir() / "files" / text), tv_test::small_png());
    EXPECT_EQ(ok("get_business", {{"business_id", id}})["logo_path"], path);

    // Removing keeps the file.
    EXPECT_TRUE(set_logo(id, nullptr).is_null());
    EXPECT_EQ(ok("get_business", {{"business_id", id}})["logo_path"], nullptr);
    EXPECT_TRUE(fs::exists(data_dir() / "files" / text));
}

TEST_F(BusinessLogo, ExtensionDecidesTheTypeAndAMissingOneIsPng) {
    struct Case {
        const char* name;
        const char* stored_extension;  // null: refused
    };
    // Each file holds the same PNG bytes, so the name alone decides. The last extension counts,
    // which refuses "logo.png.txt". "logo" has none and becomes png, while "logo." has an empty
    // one and is refused.
    const Case cases[] = {
        {"logo", "png"},     {"logo.JPEG", "jpeg"}, {"a.b.svg", "svg"}, {"logo.webp", "webp"},
        {".gif", "png"},  // a leading dot starts the name, not an extension
        {"logo.gif", "gif"}, {"logo.bmp", nullptr}, {"logo.", nullptr}, {"logo.png.txt", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path src = source(c.name);
        if (c.stored_extension) {
            const std::string path = set_logo(1, src.string()).get<std::string>();
            EXPECT_TRUE(path.ends_with(std::string(".") + c.stored_extension)) << path;
        } else {
            EXPECT_EQ(refuse_logo(src.string()), "Logo must be a PNG, JPG, SVG, WebP or GIF image");
        }
    }
}

TEST_F(BusinessLogo, TypeIsCheckedBeforeTheFileAndSizeAfterIt) {
    // This file does not exist either, yet the type is what is reported, so the extension is
    // checked before the file is opened.
    EXPECT_EQ(refuse_logo((outside() / "missing.bmp").string()),
              "Logo must be a PNG, JPG, SVG, WebP or GIF image");
    EXPECT_EQ(refuse_logo((outside() / "missing.png").string()),
              "File error: No such file or directory");
    // The limit itself is allowed: 5,242,880 bytes are accepted below and 5,242,881 are refused
    // here.
    EXPECT_EQ(refuse_logo(source("big.png", 5 * 1024 * 1024 + 1).string()),
              "Logo must be smaller than 5 MB");
    EXPECT_TRUE(set_logo(1, source("max.png", 5 * 1024 * 1024).string()).is_string());
}

TEST_F(BusinessLogo, ThePictureMustDecodeWithinItsPixelBounds) {
    // The cases keep pointers into these three strings, so they must outlive the table.
    const std::string not_an_image = "Logo must be a PNG, JPG, SVG, WebP or GIF image";
    const std::string too_large = "Logo image is too large (at most 8000 × 8000 pixels)";
    const std::string too_costly = "This SVG logo takes too long to draw; simplify it or use a PNG";
    struct Case {
        const char* name;
        std::string bytes;
        const char* refusal;  // null: accepted
    };
    // The side and the total are bounded separately: 40000 × 1 has few pixels but too long a side,
    // while 8000 × 5001 has sides within 8000 but 40,008,000 pixels in all. The bytes of
    // logo.bmp.png are built with an explicit length of 6, since a plain C string would end at the
    // first zero byte. Its name passes the extension check, so the refusal comes from the
    // contents.
    const Case cases[] = {
        {"fake.png", "I am a text file, not a picture\n", not_an_image.c_str()},
        {"logo.bmp.png", std::string("BM\x3a\0\0\0", 6) + std::string(52, '\0'),
         not_an_image.c_str()},
        {"cut.png", tv_test::png_file(4, 3, 1), not_an_image.c_str()},
        {"wide.png", tv_test::png_file(40000, 1, 1), too_large.c_str()},
        {"huge.png", tv_test::png_file(30000, 30000, 1), too_large.c_str()},
        {"tall.png", tv_test::png_file(8000, 5001, 1), too_large.c_str()},
        // Any allowed kind under any allowed extension.
        {"picture.svg", tv_test::small_png(), nullptr},
        // An animation is taken as its first frame.
        {"moving.webp", tv_test::animated_webp(8, 4, 3), nullptr},
        {"moving.gif", tv_test::gif_file(4, 4, {{1, 1, 2, 2, 1}, {0, 0, 4, 4, 2}}), nullptr},
        {"first-too-large.gif", tv_test::gif_claiming(9000, 9000), too_large.c_str()},
        // What an SVG embeds is bounded as a logo is.
        {"holds-huge.svg", tv_test::svg_holding(tv_test::png_file(20000, 20000, 1)),
         too_large.c_str()},
        {"holds-small.svg", tv_test::svg_holding(tv_test::small_png()), nullptr},
        // As is what it costs to draw: one path of 20,000 crossing points took 41 s to fill.
        {"tangled.svg", tv_test::tangled_svg(), too_costly.c_str()},
        {"wordy.svg",
         R"(<svg xmlns="http://www.w3.org/2000/svg"><text>)" + std::string(10001, 'A') +
             "</text></svg>",
         too_costly.c_str()},
        {"shadowed.svg", tv_test::blurred_text_svg("set"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path src = source_of(c.name, c.bytes);
        if (c.refusal)
            EXPECT_EQ(refuse_logo(src.string()), c.refusal);
        else
            EXPECT_TRUE(set_logo(1, src.string()).is_string());
    }
    // Only the accepted ones were copied: none under the refused ones' png.
    std::set<std::string> stored;
    for (const auto& entry : fs::directory_iterator(data_dir() / "files" / "logos"))
        stored.insert(entry.path().extension().string());
    EXPECT_EQ(stored, (std::set<std::string>{".gif", ".svg", ".webp"}));

    // A pipe would never end the read.
    const fs::path pipe = outside() / "pipe.png";
    // Named .png so that it gets past the extension check. Opening a pipe for reading normally
    // waits for a writer, so the command has to look at the kind of file first or this test would
    // hang.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(refuse_logo(pipe.string()),
              "File error: " + pipe.string() + " is not a regular file");
}

// A trial drawing killed from outside once refused a good logo as too large,
// and kept refusing it until the program restarted.
TEST_F(BusinessLogo, ALogoThatCouldNotBeCheckedCanBeSetAgain) {
    // The logos folder does not exist until a logo has been stored. The error code turns that into
    // a count of 0 where the other constructor would throw.
    auto stored = [this] {
        std::error_code ec;
        const fs::directory_iterator files(data_dir() / "files" / "logos", ec);
        return ec ? 0 : std::distance(files, fs::directory_iterator());
    };
    // Whether the stopper reaches the trial drawing in time is a race, so up to 20 attempts are
    // made. Each has a different text in its SVG, so a verdict remembered for earlier bytes cannot
    // answer for it.
    bool reached = false;
    for (int attempt = 0; attempt < 20 && !reached; ++attempt) {
        const fs::path src = source_of(
            "shadowed.svg", tv_test::blurred_text_svg("again " + std::to_string(attempt)));
        const auto before = stored();
        commands::Reply first;
        {
            // The inner block ends the stopper's life before the same file is set again below;
            // that second trial has to run to its end.
            tv_test::TrialStopper stopper(SIGKILL);
            first = call("set_business_logo", {{"business_id", 1}, {"source_path", src.string()}});
        }
        if (first.ok)
            continue;
        reached = true;
        EXPECT_EQ(first.text, "The logo could not be checked just now; try again");
        EXPECT_EQ(stored(), before);
        // The same bytes must now be accepted: a check that was cut short is no verdict on the
        // picture and must not be remembered as one.
        EXPECT_TRUE(set_logo(1, src.string()).is_string());
    }
    EXPECT_TRUE(reached) << "no trial was reached before it ended";
}

// The file stored is the one checked, even when the source is replaced by
// something else while the logo is set.
TEST_F(BusinessLogo, TheBytesCheckedAreTheBytesStored) {
    const fs::path src = outside() / "logo.png";
    const fs::path next = outside() / "next.png";
    const std::string good = tv_test::small_png();
    write_file(src, good);
    // Stops and joins the swapping however the test ends.
    struct Swapping {
        // Declared before the thread on purpose. Members are destroyed in reverse order, so the
        // thread is joined while the flag it reads still exists. The destructor has to set the
        // flag first, because the loop takes no stop token and the join would otherwise wait for
        // ever.
        std::atomic<bool> done = false;
        std::jthread thread;
        ~Swapping() { done = true; }
    } swapping;
    swapping.thread = std::jthread([&] {
        for (bool bad = true; !swapping.done; bad = !bad) {
            // Written beside the source and then renamed over it. The rename replaces the file in
            // one step, so the command finds either the good picture or the bad text under that
            // name, not a half-written file.
            write_file(next, bad ? std::string("not a picture") : good);
            fs::rename(next, src);
        }
    });
    int stored = 0;
    for (int i = 0; i < 300; ++i) {
        const commands::Reply reply =
            call("set_business_logo", {{"business_id", 1}, {"source_path", src.string()}});
        // Refusals are expected whenever the bad text was in place. What counts is that each
        // accepted setting stored the good bytes.
        if (!reply.ok)
            continue;
        ++stored;
        const std::string path = json::parse(reply.text).get<std::string>();
        if (read_file(data_dir() / "files" / path) != good) {
            ADD_FAILURE() << "stored a file that was not checked, after " << i << " settings";
            break;
        }
    }
    // Without at least one accepted setting the comparison above would never have run and the test
    // would prove nothing.
    EXPECT_GT(stored, 0);
}

// The settings screen showed the stored file through the web engine's own
// decoder, which took a GIF of 10,000 frames to 1 GiB; it is given the
// picture the documents draw instead, and nothing where they draw none.
TEST_F(BusinessLogo, IsShownAsTheDocumentsDrawIt) {
    const auto id = create_business({{"name", "Acme"}});
    auto shown = [&](std::uint64_t width, std::uint64_t height) {
        return ok("draw_business_logo",
                  {{"business_id", id}, {"width", width}, {"height", height}});
    };
    // Draws the same bytes directly with the PDF library, giving the data URL the command should
    // return, or null where the library draws nothing.
    auto drawing = [](const std::string& bytes, std::uint32_t width, std::uint32_t height) {
        const auto png = tv_pdf::draw_logo_png(
            {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, width, height);
        return png ? json("data:image/png;base64," + tv_core::base64(*png)) : json();
    };
    EXPECT_EQ(shown(288, 128), nullptr);

    const std::string gif = tv_test::gif_file(400, 100, {{0, 0, 400, 100, 0}, {0, 0, 400, 100, 1}});
    const fs::path stored = data_dir() / "files" /
                            set_logo(id, source_of("moving.gif", gif).string()).get<std::string>();
    const json picture = shown(288, 128);
    ASSERT_TRUE(picture.is_string());
    EXPECT_TRUE(picture.get<std::string>().starts_with("data:image/png;base64,"));
    EXPECT_EQ(picture, drawing(gif, 288, 128));
    // 2^40 does not fit in 32 bits and would become 0 if it were narrowed first. The command must
    // limit the width to MAX_LOGO_DRAWING_SIDE while it is still a 64-bit number.
    EXPECT_EQ(shown(std::uint64_t{1} << 40, 128), drawing(gif, tv_pdf::MAX_LOGO_DRAWING_SIDE, 128));

    struct Case {
        const char* name;
        std::optional<std::string> stored;  // none: the file is gone
    };
    // These replace the stored file directly, past the checks of set_business_logo, as if it had
    // changed on disk later. Drawing must cope by itself and answer null, not an error, even when
    // the file is gone.
    const Case cases[] = {
        {"tangled", tv_test::tangled_svg()},
        {"not a picture", std::string("I am a text file\n")},
        {"gone", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored)
            write_file(stored, *c.stored);
        else
            fs::remove(stored);
        EXPECT_EQ(shown(288, 128), nullptr);
    }
}

TEST_F(BusinessLogo, AnUnknownBusinessIsNotFoundAndGetsNoFile) {
    EXPECT_EQ(refused("set_business_logo",
                      {{"business_id", 42}, {"source_path", source("logo.png").string()}}),
              "not found");
    // Not even the folder is made, so the business is looked up before anything is written to
    // disk.
    EXPECT_FALSE(fs::exists(data_dir() / "files" / "logos"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM businesses WHERE logo_path IS NOT NULL"), 0);
}

TEST_F(BusinessLogo, AFolderThatCannotBeCreatedIsAFileError) {
    // A plain file takes the folder's name. The source is a good picture, so the refusal comes
    // from the storing step, with the system's own error text.
    write_file(data_dir() / "files" / "logos", "not a folder");
    EXPECT_EQ(refuse_logo(source("logo.png").string()), "File error: Not a directory");
}

}  // namespace
}  // namespace core_test
