/*
 * Pins down how stored records become the texts a template prints: address lines, business and
 * customer blocks, totals, the status stamp and formatted numbers. The tests build their JSON
 * input inline and compare exact texts, so a changed separator or label fails. The table-driven
 * ones add the case's name or input to the failure message to show which row broke.
 */
#include "tv_pdf/data/blocks.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tv_core/labels.hpp"
#include "tv_pdf/data/context.hpp"

namespace tv_pdf::data {
namespace {

using nlohmann::json;
using Lines = std::vector<std::string>;

const json& english() {
    return tv_core::locale::labels().at("en");
}

// Gives the formatters a context that differs only by locale and currency; the theme keeps its
// defaults.
RenderContext context(const char* locale, const char* currency) {
    return render_context({{"locale", locale}}, "en", currency, ThemeConfig{});
}

TEST(AddressLines, LayOutTheCityLineByCountryOrHomeCountry) {
    struct Case {
        const char* name;
        json address;
        std::optional<std::string_view> home;
        Lines lines;
    };
    // The country picks the order of the city line, and its match with home decides whether a
    // country line follows. The address's own code is upper-cased first, so "de" gives "10117
    // Berlin, BE" and "Germany", and "fr" equals home "FR". With no country of its own, the
    // address takes its order from home and prints no country. Home is not upper-cased: "de" is
    // not taken as Germany, so the city comes first, "Köln, 50667". Blank parts drop out with
    // their separators.
    const Case cases[] = {
        {"US: city, region postal code; the country's name",
         {{"line1", "1 Main St"},
          {"line2", " "},
          {"city", "Springfield"},
          {"region", "IL"},
          {"postal_code", "62701"},
          {"country", "US"}},
         std::nullopt,
         {"1 Main St", "Springfield, IL 62701", "United States"}},
        {"postal code first, region after",
         {{"city", "Berlin"}, {"postal_code", "10117"}, {"region", "BE"}, {"country", "de"}},
         std::nullopt,
         {"10117 Berlin, BE", "Germany"}},
        {"a customer in the business's own country shows no country line",
         {{"billing_line1", " 3 rue Lepic "},
          {"billing_postal_code", "75018"},
          {"billing_city", "Paris"},
          {"billing_country", "fr"}},
         "FR",
         {"3 rue Lepic", "75018 Paris"}},
        {"the same customer of a business in GB",
         {{"billing_line1", " 3 rue Lepic "},
          {"billing_postal_code", "75018"},
          {"billing_city", "Paris"},
          {"billing_country", "fr"}},
         "GB",
         {"3 rue Lepic", "75018 Paris", "France"}},
        {"no country: the home country, as stored, chooses",
         {{"city", "Wien"}, {"postal_code", "1010"}},
         "AT",
         {"1010 Wien"}},
        {"a lower-case home country is compared without case conversion",
         {{"city", "Köln"}, {"postal_code", "50667"}},
         "de",
         {"Köln, 50667"}},
        {"a name instead of a code: upper-cased, city first",
         {{"city", "München"}, {"postal_code", "80331"}, {"country", "Deutschland"}},
         std::nullopt,
         {"München, 80331", "DEUTSCHLAND"}},
        {"OTHER prints as itself", {{"country", "other"}}, std::nullopt, {"OTHER"}},
        {"only region and postal code: no leading comma",
         {{"region", "Ontario"}, {"postal_code", "K1A 0B1"}},
         std::nullopt,
         {"Ontario K1A 0B1"}},
        {"numbers and nulls count as absent",
         {{"line1", 12}, {"city", nullptr}, {"country", ""}},
         std::nullopt,
         {}},
    };
    for (const auto& c : cases) {
        // The rows with billing keys all have billing_city, so its presence picks the key prefix.
        const bool billing = c.address.contains("billing_city");
        EXPECT_EQ(address_lines(c.address, billing ? "billing_" : "", c.home), c.lines) << c.name;
    }
    EXPECT_TRUE(address_lines(json::array(), "", "GB").empty());
}

TEST(BusinessBlock, ListsNameLinesContactAndIds) {
    // The blank phone drops out of contact, and the blank tax_id_label falls back to "Tax ID". Of
    // the four extra_ids only the first has both a label and a value, so it alone is listed.
    const json business = {{"name", " Northwind "},
                           {"legal_name", "Northwind Ltd"},
                           {"email", "hi@northwind.example"},
                           {"phone", " "},
                           {"website", "northwind.example"},
                           {"address_line1", "12 Harbour St"},
                           {"city", "Bristol"},
                           {"postal_code", "BS1 4RB"},
                           {"country", "GB"},
                           {"tax_id", "GB123"},
                           {"tax_id_label", " "},
                           {"extra_ids", json::array({{{"label", "Company No."}, {"value", "0123"}},
                                                      {{"label", " "}, {"value", "dropped"}},
                                                      {{"label", "No value"}},
                                                      "not an object"})}};
    const json block = business_block(business);
    EXPECT_EQ(block["name"], "Northwind");
    // The legal name differs from the trimmed name, so it leads. The business's own country is
    // printed here.
    EXPECT_EQ(block["lines"],
              json({"Northwind Ltd", "12 Harbour St", "Bristol, BS1 4RB", "United Kingdom"}));
    EXPECT_EQ(block["contact"], json({"hi@northwind.example", "northwind.example"}));
    EXPECT_EQ(block["ids"], json({"Tax ID: GB123", "Company No.: 0123"}));

    // A legal name equal to the trimmed name adds no line; with no name it is the first line.
    EXPECT_EQ(business_block({{"name", "Acme "}, {"legal_name", " Acme"}})["lines"], json::array());
    const json nameless = business_block({{"legal_name", "Acme Ltd"}, {"extra_ids", "x"}});
    EXPECT_EQ(nameless["name"], "");
    EXPECT_EQ(nameless["lines"], json({"Acme Ltd"}));
    EXPECT_EQ(nameless["ids"], json::array());
    EXPECT_EQ(business_block({{"tax_id", "123"}, {"tax_id_label", "EIN"}})["ids"],
              json({"EIN: 123"}));
}

TEST(BillToBlock, UsesTheLabelsAndTheHomeCountry) {
    const json customer = {
        {"name", "Ann"},          {"company", "Ann & Co"},          {"email", "a@x.example"},
        {"phone", "555"},         {"website", "skipped"},           {"tax_id", "FR99"},
        {"billing_city", "Lyon"}, {"billing_postal_code", "69001"}, {"billing_country", "FR"}};
    // A copy, because english() returns the shared table.
    json labels = english();
    labels["bill_to"] = "Factura a";
    const json block = bill_to_block(customer, labels, "FR");
    // The billing country and the home country are both FR, so no "France" follows "69001 Lyon".
    // The website is left out.
    EXPECT_EQ(block, json({{"heading", "Factura a"},
                           {"name", "Ann"},
                           {"lines", {"Ann & Co", "69001 Lyon"}},
                           {"contact", {"a@x.example", "555"}},
                           {"ids", {"Tax ID: FR99"}}}));
    // A null customer still gives every key, with empty values under the English heading.
    const json missing = bill_to_block(nullptr, english(), std::nullopt);
    EXPECT_EQ(missing, json({{"heading", "Bill To"},
                             {"name", ""},
                             {"lines", json::array()},
                             {"contact", json::array()},
                             {"ids", json::array()}}));
    // A company equal to the name would only repeat it, so it adds no line.
    EXPECT_EQ(bill_to_block({{"name", "Ann"}, {"company", "Ann"}}, english(), {})["lines"],
              json::array());
    // A label that is missing shows its key.
    EXPECT_EQ(bill_to_block(customer, json::object(), {})["heading"], "bill_to");
}

TEST(TotalsRows, SkipEntriesWithNothingToShow) {
    const auto ctx = context("en-GB", "GBP");
    // Amounts are in minor units, so 2000 is £20.00. An entry is skipped when neither rate nor
    // amount counts: "Zero", "No rate" and "Fraction", whose 5.0 is no integer. "Reduced" stays at
    // £0.00 because its rate is 5, and "Unparsed" keeps its rate as written. "VAT 5%" already has
    // a percent sign, so no rate is added to it.
    const json breakdown = json::array({
        {{"name", "VAT"}, {"rate", "20.00"}, {"amount", 2000}},
        {{"name", "Zero"}, {"rate", "0.00"}, {"amount", 0}},
        {{"name", "Reduced"}, {"rate", "5"}, {"amount", 0}},
        {{"name", "Unparsed"}, {"rate", "abc"}, {"amount", 0}},
        {{"name", "No rate"}, {"amount", 0}},
        {{"name", "Fraction"}, {"rate", "0"}, {"amount", 5.0}},
        {{"name", "VAT 5%"}, {"rate", "5"}, {"amount", -150}},
    });
    const json rows = totals_rows(breakdown, false, ctx);
    // Stops the test on a shorter list, since the indexes below would run past its end.
    ASSERT_EQ(rows.size(), 4u) << rows;
    EXPECT_EQ(rows[0], json({{"label", "VAT (20%)"}, {"value", "£20.00"}, {"strong", false}}));
    EXPECT_EQ(rows[1]["label"], "Reduced (5%)");
    EXPECT_EQ(rows[1]["value"], "£0.00");
    EXPECT_EQ(rows[2]["label"], "Unparsed (abc%)");
    EXPECT_EQ(rows[3], json({{"label", "VAT 5%"}, {"value", "\u2212£1.50"}, {"strong", false}}));

    const json inclusive = totals_rows(breakdown, true, ctx);
    EXPECT_EQ(inclusive[0]["label"], "Total includes VAT (20%)");
    EXPECT_TRUE(totals_rows("not a list", false, ctx).empty());
}

TEST(StatusStamp, OnlyFourStatusesGetOne) {
    json labels = english();
    // The changed label shows that the stamp's text comes from the labels and not from the status.
    labels["paid"] = "BEZAHLT";
    EXPECT_EQ(status_stamp("overdue", labels), json({{"text", "OVERDUE"}, {"color", "#dc2626"}}));
    EXPECT_EQ(status_stamp("draft", labels), json({{"text", "DRAFT"}, {"color", "#9ca3af"}}));
    EXPECT_EQ(status_stamp("paid", labels), json({{"text", "BEZAHLT"}, {"color", "#16a34a"}}));
    EXPECT_EQ(status_stamp("void", labels), json({{"text", "VOID"}, {"color", "#6b7280"}}));
    // Statuses are matched by exact case, so "Paid" gets no stamp.
    for (const char* other : {"sent", "partial", "", "Paid"})
        EXPECT_TRUE(status_stamp(other, labels).is_null()) << other;
}

TEST(Formatters, PlainDecimalsAndTaxLabels) {
    struct Case {
        const char* text;
        const char* plain;
    };
    // Trailing zeros and the sign of a negative zero go, and an exponent is written out. Text that
    // does not parse comes back as it was; " 5" shows that nothing is trimmed first.
    const Case cases[] = {{"7.50", "7.5"}, {"20.000", "20"},  {"0.00", "0"},
                          {"-0", "0"},     {"-2.50", "-2.5"}, {"1.5e2", "150"},
                          {"abc", "abc"},  {"", ""},          {" 5", " 5"}};
    for (const auto& c : cases)
        EXPECT_EQ(plain_decimal(c.text), c.plain) << c.text;
    // The rate is shortened, 20.00 to 20, and added unless the name has its own percent sign. A
    // rate that does not parse is shown as written.
    EXPECT_EQ(tax_label("VAT", "20.00"), "VAT (20%)");
    EXPECT_EQ(tax_label("VAT 20%", "20"), "VAT 20%");
    EXPECT_EQ(tax_label(" GST", "x"), " GST (x%)");
    EXPECT_FALSE(decimal_from_text("").has_value());
}

TEST(Formatters, PriceTextsKeepUpToFourDecimals) {
    struct Case {
        const char* locale;
        const char* currency;
        const char* text;
        const char* price;
    };
    // The currency sets the fewest decimals, two for USD, none for JPY and three for KWD, and four
    // is the most: 12.5 gains a zero, while 12.34567 is rounded at the fourth place. Spaces around
    // the number are ignored, and text that is no number prints as zero. -0.00001 rounds to zero
    // and loses its sign. The locale decides the separators, the grouping and the symbol's place.
    const Case cases[] = {
        {"en-US", "USD", "12.5", "$12.50"},
        {"en-US", "USD", "12.34567", "$12.3457"},
        {"en-US", "USD", "12.34565", "$12.3456"},  // halves to even
        {"en-US", "USD", "1000", "$1,000.00"},
        {"en-US", "USD", " 1234567.891 ", "$1,234,567.891"},
        {"en-US", "JPY", "1500", "¥1,500"},
        {"en-US", "KWD", "2.5", "KD2.500"},
        {"en-US", "XYZ", "3", "XYZ3.00"},
        {"en-US", "usd", "abc", "$0.00"},
        {"en-US", "USD", "-0", "$0.00"},
        {"en-US", "USD", "-0.00001", "$0.00"},
        {"de-DE", "EUR", "1234.5", "1.234,50\u00A0€"},
        {"de-DE", "EUR", "-3.5", "\u22123,50\u00A0€"},
        {"en-IN", "INR", "1234567", "₹12,34,567.00"},
        {"de-CH", "CHF", "-3.5", "\u2212CHF\u00A03.50"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(price_text(context(c.locale, c.currency), c.text), c.price)
            << c.locale << " " << c.currency << " " << c.text;
}

}  // namespace
}  // namespace tv_pdf::data
