/*
 * Checks the shared table of translated texts: the languages have the same keys with texts that
 * are not empty, chosen texts read as expected, and callers on several threads get the same table.
 */
#include "tv_core/labels.hpp"

#include <gtest/gtest.h>

#include <future>
#include <vector>

namespace {

using tv_core::locale::labels;

TEST(Labels, HoldFiveLanguagesWithTheSameFiftyEightKeys) {
    const nlohmann::json& table = labels();
    ASSERT_TRUE(table.is_object());
    ASSERT_EQ(table.size(), 5u);
    const nlohmann::json& en = table.at("en");
    // A new label has to be added in all five languages, and this number raised with it.
    EXPECT_EQ(en.size(), 58u);
    for (const char* lang : {"en", "es", "pt", "fr", "de"}) {
        const nlohmann::json& texts = table.at(lang);
        // Equal sizes together with the presence of each English key mean equal sets of keys; a
        // surplus key in one language would show only here.
        ASSERT_EQ(texts.size(), en.size()) << lang;
        for (const auto& [key, text] : en.items()) {
            ASSERT_TRUE(texts.contains(key)) << lang << " " << key;
            EXPECT_TRUE(texts.at(key).is_string()) << lang << " " << key;
            EXPECT_FALSE(texts.at(key).get<std::string>().empty()) << lang << " " << key;
        }
    }
}

TEST(Labels, CarryTheTranslatedTexts) {
    // On a const nlohmann::json, [] adds nothing and requires that the key exists.
    const nlohmann::json& table = labels();
    EXPECT_EQ(table["de"]["invoice"], "Rechnung");
    EXPECT_EQ(table["en"]["debit"], "Charges");
    EXPECT_EQ(table["fr"]["reverse_charge"], "Autoliquidation : TVA due par le preneur.");
    EXPECT_EQ(table["pt"]["terms"], "Termos e condições");
    EXPECT_EQ(table["es"]["thank_you"], "Gracias por su confianza.");
    EXPECT_EQ(table["en"]["terms"], "Terms & Conditions");
    EXPECT_EQ(table["de"]["type"], "Art");
    // Quotes and credit notes carry it too: the date of issue, not the invoice date.
    EXPECT_EQ(table["de"]["issue_date"], "Ausstellungsdatum");
}

TEST(Labels, AreParsedOnceAndSharedAcrossThreads) {
    std::vector<std::future<const nlohmann::json*>> calls;
    // launch::async forces a thread for each call; the default policy could run them later, one by
    // one, in get().
    for (int i = 0; i < 8; ++i)
        calls.push_back(std::async(std::launch::async, [] { return &labels(); }));
    const nlohmann::json* first = &labels();
    // Addresses are compared, not contents: equal copies would not do.
    for (auto& call : calls)
        EXPECT_EQ(call.get(), first);
}

}  // namespace
