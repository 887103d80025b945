/*
 * Runs the text helpers over tables of raw UTF-8 bytes and checks the result of each row. A failed
 * expectation doesn't stop its loop, so one bad row never hides the later ones. The last two tests
 * cover the same kinds of malformed input, first as a yes-or-no check and then as the replaced
 * text. No state is shared between tests.
 */
#include <gtest/gtest.h>

#include "tv_core/text.hpp"
#include "tv_core/utf8.hpp"

namespace tv_core {
namespace {

TEST(Trim, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
    // A hex escape takes in every hex digit that follows it, so literals are split there:
    // "\xA0Acme" unsplit would read A and c as part of the escape.
    const std::pair<const char*, const char*> cases[] = {
        {"  Acme  ", "Acme"},
        {"\t\n Acme\r", "Acme"},
        {"\xC2\xA0"
         "Acme\xE3\x80\x80",
         "Acme"},  // no-break space, ideographic space
        {"\xE2\x80\x83"
         "A c\xE2\x80\x83"
         "d",
         "A c\xE2\x80\x83"
         "d"},
        {"   ", ""},
        {"", ""},
        {"Caf\xC3\xA9", "Caf\xC3\xA9"},
        {"\xE2\x80\x8B"
         "x",
         "\xE2\x80\x8B"
         "x"},  // zero-width space is not white space
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(trim(in), out) << in;
}

// A line break parts two words; any other control character stands inside one and goes
// without a trace.
TEST(SingleLine, DropsEveryControlCharacterAndPartsWhereALineBroke) {
    // CR LF counts as one break, and a break next to a space adds none: "Ada \r\n Lovelace" keeps
    // just its own two spaces. A tab parts words too, and breaks at either end leave nothing. The
    // no-break space stays even at the start, where trim would take it.
    const std::pair<const char*, const char*> cases[] = {
        {"Ada\r\nLovelace", "Ada Lovelace"},
        {"Ada \r\n Lovelace", "Ada  Lovelace"},
        {"Ada\tLovelace", "Ada Lovelace"},
        {"O\xC2\x92"
         "Brien",
         "OBrien"},
        {"\xC2\x80uro\x07"
         "bell\x7F",
         "urobell"},
        {"one\xC2\x85two\xE2\x80\xA8three\xE2\x80\xA9"
         "four",
         "one two three four"},
        {"\nAda\n", "Ada"},
        {"\x01\x1F\xC2\x9F", ""},
        {"\xC2\xA0\xC2\xA9 \xE2\x80\xA6", "\xC2\xA0\xC2\xA9 \xE2\x80\xA6"},  // nbsp, ©, …
    };
    // PrintToString escapes the control characters, which would otherwise garble the failure
    // message.
    for (const auto& [in, out] : cases)
        EXPECT_EQ(single_line(in), out) << testing::PrintToString(std::string(in));
}

TEST(FoldCase, LowersTheCommonScriptsAndKeepsTheRest) {
    // No single offset fits all rows: U+03A3 lowers by adding 0x20, U+0386 by adding 0x26. Adding
    // 0x20 to the multiplication sign would give the division sign.
    const std::pair<const char*, const char*> cases[] = {
        {"ACME Ltd", "acme ltd"},
        {"\xC3\x89MILE", "\xC3\xA9mile"},  // ÉMILE
        {"\xC5\x81"
         "\xC3\x93"
         "D\xC5\xB9",
         "\xC5\x82\xC3\xB3"
         "d\xC5\xBA"},                             // ŁÓDŹ
        {"\xCE\xA3\xCE\x86", "\xCF\x83\xCE\xAC"},  // ΣΆ
        {"\xD0\x9C\xD0\x8E", "\xD0\xBC\xD1\x9E"},  // МЎ
        {"\xC3\x97", "\xC3\x97"},                  // × has no case
        {"\xFF"
         "A",
         "\xFF"
         "a"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(fold_case(in), out) << in;
}

TEST(UpperCase, TakesEachLettersFullMappingAndKeepsTheRest) {
    // Results can change length, so the mapping can't be done in place: U+0587 grows from two
    // bytes to four, U+0131 shrinks from two to one.
    const std::pair<const char*, const char*> cases[] = {
        {"eur", "EUR"},
        {"\xC3\xA9mile", "\xC3\x89MILE"},  // émile
        {"stra\xC3\x9F"
         "e",
         "STRASSE"},                        // straße
        {"\xC3\xBF\xC4\xB1", "\xC5\xB8I"},  // ÿı
        {"\xC5\x82\xC3\xB3"
         "d\xC5\xBA",
         "\xC5\x81\xC3\x93"
         "D\xC5\xB9"},                                             // łódź
        {"\xCF\x83\xCF\x82\xCE\xAC", "\xCE\xA3\xCE\xA3\xCE\x86"},  // σςά
        {"\xD0\xBC\xD1\x9E", "\xD0\x9C\xD0\x8E"},                  // мў
        {"\xC3\xB7 1-2", "\xC3\xB7 1-2"},                          // ÷ has no case
        {"\xC7\x86\xC7\x85", "\xC7\x84\xC7\x84"},                  // ǆǅ
        {"\xD6\x87", "\xD4\xB5\xD5\x92"},                          // և
        {"\xEF\xAC\x81", "FI"},                                    // ﬁ
        {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"},                  // 𐐨
        {"\xE2\x93\x90", "\xE2\x93\x90"},                          // ⓐ is a symbol
        {"\xFF"
         "a",
         "\xFF"
         "A"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(upper_case(in), out) << in;
}

TEST(IsValidUtf8, RefusesWhatUtf8LossyWouldReplace) {
    for (const char* text : {"", "ok \xC3\xA9", "\xF0\x9F\x98\x80"})
        EXPECT_TRUE(is_valid_utf8(text)) << text;
    for (const char* text : {"\xFF", "\xE2\x82", "\xED\xA0\x80", "\xC0\xAF", "a\xE9"})
        EXPECT_FALSE(is_valid_utf8(text)) << text;
}

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSubpart) {
    // E2 82 is a valid start, so it is replaced as one unit. A0 can't follow ED, nor can C0 start
    // a sequence, so those bytes are replaced one by one.
    const std::pair<const char*, const char*> cases[] = {
        {"ok \xC3\xA9", "ok \xC3\xA9"},
        {"\xFF", "\xEF\xBF\xBD"},
        {"\xE2\x82"
         "A",
         "\xEF\xBF\xBD"
         "A"},                                                     // cut sequence: one replacement
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(utf8_lossy(in), out) << in;
}

}  // namespace
}  // namespace tv_core
