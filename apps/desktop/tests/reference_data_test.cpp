/*
 * Pins the reference data that the program hands out: its tables, row counts, member names and a
 * choice of values. The first test goes through the dispatcher and compares the reply with
 * reference_data_body(); the others call that function directly. Many values are checked by
 * position, so reordering rows fails these tests as surely as changing them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_host.hpp"
#include "tv_app/commands/presets.hpp"
#include "tv_app/commands/reference_data.hpp"

namespace {

using nlohmann::json;

// Keys in ascending byte order at every level of the written text (an
// ordered_json keeps the order the text has).
void expect_sorted_keys(const nlohmann::ordered_json& value, const std::string& where) {
    // Goes down through objects and arrays, building a path such as
    // reference_data.presets[0].taxes to name the failing spot. Plain values have no keys and
    // pass.
    if (value.is_object()) {
        std::vector<std::string> keys;
        for (const auto& [key, member] : value.items()) {
            keys.push_back(key);
            expect_sorted_keys(member, where + "." + key);
        }
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << where;
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i)
            expect_sorted_keys(value[i], where + "[" + std::to_string(i) + "]");
    }
}

// A plain json object iterates in sorted key order whatever the text had, so this compares which
// keys exist. Their written order is left to expect_sorted_keys.
std::vector<std::string> keys_of(const json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, _] : object.items())
        keys.push_back(key);
    return keys;
}

TEST(ReferenceData, AnswersThroughTheDispatcherWithTheSameObjectEveryTime) {
    // No state, no arguments: a bytes payload is no obstacle either.
    auto first = tv_test::dispatch_and_wait("reference_data", commands::Bytes{1});
    auto second = tv_test::dispatch_and_wait("reference_data", json::object(), nullptr);
    ASSERT_TRUE(first.handled && second.handled);
    ASSERT_TRUE(first.reply.ok) << first.reply.text;
    // Compares the texts byte for byte, which also catches a change of key order or number format
    // that comparing parsed values would miss.
    EXPECT_EQ(first.reply.text, second.reply.text);
    EXPECT_EQ(json::parse(first.reply.text), commands::reference_data_body());
}

TEST(ReferenceData, HoldsEveryTableWithItsRowsAndKeyOrder) {
    const json data = commands::reference_data_body();
    expect_sorted_keys(nlohmann::ordered_json::parse(data.dump()), "reference_data");
    // The whole list is compared, so a table added or dropped without a change here fails.
    EXPECT_EQ(keys_of(data),
              (std::vector<std::string>{"currencies", "date_formats", "document_languages", "fonts",
                                        "locales", "payment_methods", "presets", "smtp_presets",
                                        "theme_defaults", "themes"}));
    // What is expected of one table that is an array. theme_defaults is a single object, so it has
    // no entry and is checked in the next test.
    struct Table {
        const char* name;
        std::size_t rows;
        std::vector<std::string> keys;  // of each row; empty for lists of texts
    };
    // The keys are listed alphabetically because keys_of returns them so. A row added to a table
    // needs its count raised here.
    const Table tables[] = {
        {"currencies", 68, {"code", "exponent", "name", "symbol"}},
        {"date_formats", 9, {}},
        {"document_languages", 5, {"code", "name"}},
        {"fonts", 6, {}},
        {"locales",
         25,
         {"code", "date_format", "decimal", "group", "indian", "lang", "name", "symbol_before",
          "symbol_space"}},
        {"payment_methods", 9, {}},
        {"presets",
         42,
         {"code", "currency", "locale", "name", "price_mode", "tax_id_label", "taxes"}},
        {"smtp_presets", 7, {"help", "host", "id", "name", "port", "security"}},
        {"themes", 8, {"accent", "description", "font", "heading_font", "id", "name", "primary"}},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t.name);
        const json& rows = data.at(t.name);
        // Fatal, since the size and row checks below mean nothing for a value that is not an
        // array.
        ASSERT_TRUE(rows.is_array());
        EXPECT_EQ(rows.size(), t.rows);
        for (const auto& row : rows) {
            // A table of texts must hold nothing but strings. In the others every row must have
            // exactly the listed keys, so optional members are not left out.
            if (t.keys.empty())
                EXPECT_TRUE(row.is_string());
            else
                EXPECT_EQ(keys_of(row), t.keys);
        }
    }
}

TEST(ReferenceData, WritesValuesWithTheirJsonTypes) {
    const json data = commands::reference_data_body();
    const std::string text = data.dump();
    // First and last together fix the direction of the list without repeating all nine formats.
    EXPECT_EQ(data["date_formats"].front(), "MMM D, YYYY");
    EXPECT_EQ(data["date_formats"].back(), "YYYY-MM-DD");
    EXPECT_EQ(data["fonts"],
              json({"Inter", "Poppins", "Lato", "Noto Sans", "IBM Plex Serif", "Noto Serif"}));
    EXPECT_EQ(data["payment_methods"].front(), "bank_transfer");
    EXPECT_EQ(data["document_languages"][2], (json{{"code", "pt"}, {"name", "Português"}}));
    // The type is asked for because comparing would not show it: json treats 2 and 2.0 as equal.
    EXPECT_TRUE(data["currencies"][0]["exponent"].is_number_integer());
    EXPECT_TRUE(data["locales"][0]["indian"].is_boolean());
    EXPECT_EQ(data["themes"][0]["id"], "classic");
    EXPECT_EQ(data["themes"][7]["id"], "creative");

    const json& theme = data["theme_defaults"];
    // Counts the members, so a new default has to be entered here even though only some are
    // checked by name.
    EXPECT_EQ(theme.size(), 20u);
    // An empty object, which json does not treat as equal to null or to an empty array.
    EXPECT_EQ(theme["labels"], json::object());
    EXPECT_EQ(theme["show_unit"], false);
    for (const char* flag :
         {"show_logo", "show_shipping", "show_item_description", "show_payment_details",
          "show_status_stamp", "show_page_numbers", "show_amount_due_meta"})
        EXPECT_EQ(theme[flag], true) << flag;
    // The two sizes stay floating point in the text.
    EXPECT_NE(text.find("\"size\":10.0"), std::string::npos);
    // Searched for in the text because a parsed 16.0 equals 16, which would hide a switch to an
    // integer.
    EXPECT_NE(text.find("\"logo_height\":16.0"), std::string::npos);
}

// Returns a copy of the first preset with the code, or null. Indexing the null result gives null
// again, so an unknown code fails the comparison instead of throwing.
json preset(const json& data, const std::string& code) {
    for (const auto& p : data["presets"])
        if (p["code"] == code)
            return p;
    return nullptr;
}

TEST(ReferenceData, CountryPresetsKeepTheirTaxesAsDecimalText) {
    const json data = commands::reference_data_body();
    EXPECT_EQ(data["presets"].front()["code"], "US");
    EXPECT_EQ(data["presets"].back()["code"], "OTHER");
    // A preset without taxes still has the member, as an empty list.
    EXPECT_EQ(preset(data, "OTHER")["taxes"], json::array());
    const json ca = preset(data, "CA")["taxes"];
    // Must hold before back() is used, which needs a list that is not empty.
    ASSERT_EQ(ca.size(), 8u);
    EXPECT_EQ(ca.back(), (json{{"compound", false}, {"name", "QST"}, {"rate", "9.975"}}));
    // Rates are compared as strings, so -15 must not turn into -15.0, and -10.6667 keeps exactly
    // its four decimals. Negative rates keep their sign.
    EXPECT_EQ(preset(data, "ES")["taxes"][3]["rate"], "-15");
    EXPECT_EQ(preset(data, "MX")["taxes"][3]["rate"], "-10.6667");
    for (const auto& p : data["presets"])
        EXPECT_EQ(p["price_mode"], "exclusive") << p["code"];
}

TEST(ReferenceData, SmtpPresetsGiveHostPortAndSecurity) {
    const json data = commands::reference_data_body();
    const json& presets = data["smtp_presets"];
    EXPECT_EQ(presets[0]["host"], "smtp.gmail.com");
    // The port is a number, not text: the string "465" would not be equal.
    EXPECT_EQ(presets[2]["port"], 465);
    EXPECT_EQ(presets[2]["security"], "tls");
    // The last of the seven rows is compared whole, so an extra or missing member fails too.
    EXPECT_EQ(presets[6],
              (json{{"help", "Use the SMTP settings from your email or hosting provider."},
                    {"host", ""},
                    {"id", "custom"},
                    {"name", "Other SMTP server"},
                    {"port", 587},
                    {"security", "starttls"}}));
}

}  // namespace
