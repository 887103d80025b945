/*
 * Follows a reply through LongReplies: keep() refuses a text below FROM_BYTES and gives a number
 * for a long one, and take() trades the path "/reply/NUMBER" for zlib bytes, once. The helpers
 * play the page's part by inflating and parsing those bytes. Other tests cover odd paths and
 * clear(), after which an old number fetches nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include <zlib.h>
#include <nlohmann/json.hpp>

#include "tv_shell/long_replies.hpp"

namespace {

using shell::LongReplies;

// A list of rows of the size that takes the long road, with a character beyond ASCII.
std::string long_list() {
    std::string text = "[";
    // Growing until FROM_BYTES is reached keeps the list long enough whatever that constant is;
    // row 0 gets no comma, so the JSON stays valid.
    for (int row = 0; text.size() < LongReplies::FROM_BYTES; ++row)
        text += (row ? "," : "") + std::string(R"({"id":)") + std::to_string(row) +
                R"(,"name":"Zoë Müller"})";
    return text + "]";
}

std::string inflated(const std::string& bytes, std::size_t size) {
    std::string out(size, '\0');
    // Going in, this is the room in the buffer; coming out, the length written. A size below the
    // inflated length makes uncompress fail, while a larger one is trimmed by the resize.
    uLongf written = size;
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &written,
                         reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()),
              Z_OK);
    out.resize(written);
    return out;
}

TEST(LongReplies, AShortReplyGoesAsItIs) {
    LongReplies replies;
    EXPECT_FALSE(replies.keep("[]"));
    // One byte under the limit is still refused.
    EXPECT_FALSE(replies.keep(std::string(LongReplies::FROM_BYTES - 1, 'x')));
}

// What the page reads from the bytes: the text inflated, then parsed.
nlohmann::json read_back(const std::string& bytes, std::size_t size) {
    const std::string text = inflated(bytes, size);
    // Parsing alone would not notice raw UTF-8, so the bytes are checked first. Without the cast,
    // a signed char of 0xC3 would be negative and pass as ASCII.
    EXPECT_TRUE(std::ranges::all_of(text, [](char c) {
        return static_cast<unsigned char>(c) < 0x80;
    })) << "not ASCII";
    return nlohmann::json::parse(text);
}

TEST(LongReplies, ALongReplyIsFetchedOnceAsCompressedBytes) {
    LongReplies replies;
    const std::string text = long_list();
    const auto first = replies.keep(text);
    // Equal texts get separate numbers, so taking the first leaves the second to be fetched below.
    const auto second = replies.keep(text);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    const auto bytes = replies.take("/reply/" + std::to_string(*first));
    ASSERT_TRUE(bytes);
    EXPECT_LT(bytes->size(), text.size() / 4);
    EXPECT_EQ(read_back(*bytes, 2 * text.size()), nlohmann::json::parse(text));
    EXPECT_FALSE(replies.take("/reply/" + std::to_string(*first)));
    EXPECT_TRUE(replies.take("/reply/" + std::to_string(*second)));
}

// Every character beyond ASCII crosses as its escape, those beyond the first plane as a
// pair; the page parses the same text.
TEST(LongReplies, CharactersBeyondAsciiCrossAsTheirEscapes) {
    const std::string names[] = {"Zoë",          "Łódź — 株式会社", "😀 \\u00e9 \"quoted\"",
                                 "\u2028\u2029", "back\\slash",     std::string("nul \0 end", 9)};
    nlohmann::json rows = nlohmann::json::array();
    for (std::size_t row = 0; row < 4000; ++row)
        rows.push_back({{"id", row}, {"name", names[row % std::size(names)]}});
    const std::string text = rows.dump();
    ASSERT_GE(text.size(), LongReplies::FROM_BYTES);
    LongReplies replies;
    const auto number = replies.keep(text);
    ASSERT_TRUE(number);
    const auto bytes = replies.take("/reply/" + std::to_string(*number));
    ASSERT_TRUE(bytes);
    const std::string ascii = inflated(*bytes, 2 * text.size());
    EXPECT_NE(ascii.find(R"("Zo\u00eb")"), std::string::npos);
    // U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give d83d and its lower ten,
    // 0x200, give de00.
    EXPECT_NE(ascii.find(R"(\ud83d\ude00)"), std::string::npos);
    EXPECT_EQ(read_back(*bytes, 2 * text.size()), rows);
}

// A list of many megabytes is compressed in pieces side by side; laid end to end they
// are one stream with the checksum of the whole.
TEST(LongReplies, AVeryLongReplyInflatesWhole) {
    std::string text = "[";
    // About 130,000 rows keep row * 7919 near 1.04 billion, within int; a text over twice as long
    // would overflow it.
    for (int row = 0; text.size() < 5'000'000; ++row)
        text += (row ? "," : "") + std::string(R"({"id":)") + std::to_string(row) +
                R"(,"name":"Customer )" + std::to_string(row * 7919 % 100'003) + "\"}";
    text += "]";
    LongReplies replies;
    const auto number = replies.keep(text);
    ASSERT_TRUE(number);
    const auto bytes = replies.take("/reply/" + std::to_string(*number));
    ASSERT_TRUE(bytes);
    // Pure ASCII gains no escapes, so the exact size suffices, and uncompress also checks the
    // stream's checksum.
    EXPECT_EQ(inflated(*bytes, text.size()), text);
}

TEST(LongReplies, OnlyTheKeptNumbersAreServed) {
    LongReplies replies;
    const auto number = replies.keep(long_list());
    ASSERT_TRUE(number);
    const std::string n = std::to_string(*number);
    // The last number is 2^64, one past what 64 bits hold, so it must be refused rather than wrap
    // to 0.
    for (const std::string& path : std::initializer_list<std::string>{
             "/reply/", "/reply/x", "/reply/" + n + "x", "/reply/-" + n, "/reply/+" + n,
             "/reply/ " + n, "/replyy/" + n, "/reply/" + n + "/", "reply/" + n,
             "/reply/" + std::to_string(*number + 1), "/reply/18446744073709551616"})
        EXPECT_FALSE(replies.take(path)) << path;
    // The refused paths have not used up the reply.
    EXPECT_TRUE(replies.take("/reply/" + n));
}

TEST(LongReplies, ANewPageFetchesNothingOfTheOldOne) {
    LongReplies replies;
    const auto number = replies.keep(long_list());
    ASSERT_TRUE(number);
    replies.clear();
    EXPECT_FALSE(replies.take("/reply/" + std::to_string(*number)));
    // Numbering does not start over after clear(), so an old page's number does not name the new
    // reply.
    EXPECT_NE(replies.keep(long_list()), number);
}

}  // namespace
