#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include <zlib.h>

#include "tv_shell/long_replies.hpp"

namespace {

using shell::LongReplies;

// A list of rows of the size that takes the long road, with a character beyond ASCII.
std::string long_list() {
    std::string text = "[";
    for (int row = 0; text.size() < LongReplies::FROM_BYTES; ++row)
        text += (row ? "," : "") + std::string(R"({"id":)") + std::to_string(row) +
                R"(,"name":"Zoë Müller"})";
    return text + "]";
}

std::string inflated(const std::string& bytes, std::size_t size) {
    std::string out(size, '\0');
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
    EXPECT_FALSE(replies.keep(std::string(LongReplies::FROM_BYTES - 1, 'x')));
}

TEST(LongReplies, ALongReplyIsFetchedOnceAsCompressedBytes) {
    LongReplies replies;
    const std::string text = long_list();
    const auto first = replies.keep(text);
    const auto second = replies.keep(text);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    const auto bytes = replies.take("/reply/" + std::to_string(*first));
    ASSERT_TRUE(bytes);
    EXPECT_LT(bytes->size(), text.size() / 4);
    EXPECT_EQ(inflated(*bytes, text.size()), text);
    EXPECT_FALSE(replies.take("/reply/" + std::to_string(*first)));
    EXPECT_TRUE(replies.take("/reply/" + std::to_string(*second)));
}

TEST(LongReplies, OnlyTheKeptNumbersAreServed) {
    LongReplies replies;
    const auto number = replies.keep(long_list());
    ASSERT_TRUE(number);
    const std::string n = std::to_string(*number);
    for (const std::string& path : std::initializer_list<std::string>{
             "/reply/", "/reply/x", "/reply/" + n + "x", "/reply/-" + n, "/reply/+" + n,
             "/reply/ " + n, "/replyy/" + n, "/reply/" + n + "/", "reply/" + n,
             "/reply/" + std::to_string(*number + 1), "/reply/18446744073709551616"})
        EXPECT_FALSE(replies.take(path)) << path;
    EXPECT_TRUE(replies.take("/reply/" + n));
}

TEST(LongReplies, ANewPageFetchesNothingOfTheOldOne) {
    LongReplies replies;
    const auto number = replies.keep(long_list());
    ASSERT_TRUE(number);
    replies.clear();
    EXPECT_FALSE(replies.take("/reply/" + std::to_string(*number)));
    EXPECT_NE(replies.keep(long_list()), number);
}

}  // namespace
