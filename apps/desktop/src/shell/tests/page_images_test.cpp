#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tv_shell/page_images.hpp"

namespace {

using shell::PageImages;
using Bytes = PageImages::Bytes;

Bytes image(char fill, std::size_t size = 16) {
    return Bytes(size, static_cast<std::uint8_t>(fill));
}

std::string text(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

TEST(PageImages, EachPageIsServedUnderItsOwnPath) {
    PageImages images;
    const auto first = images.keep({image('a'), image('b'), image('c')});
    const auto second = images.keep({image('d')});
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0], "/preview/1/1");
    EXPECT_EQ(second[0], "/preview/2/1");
    const std::pair<std::string, char> served[] = {
        {first[0], 'a'}, {first[1], 'b'}, {first[2], 'c'}, {second[0], 'd'}};
    for (const auto& [path, fill] : served) {
        SCOPED_TRACE(path);
        EXPECT_EQ(images.find(path), text(image(fill)));
        // Served as often as the page asks: it loads an image again after a scroll or a zoom.
        EXPECT_EQ(images.find(path), text(image(fill)));
    }
}

// A path names a kept page by two plain numbers, or it names nothing: no file, no other
// spelling of a number, nothing beyond the pages of a render.
TEST(PageImages, AnyOtherPathIsNotFound) {
    PageImages images;
    ASSERT_EQ(images.keep({image('a'), image('b')}).front(), "/preview/1/1");
    for (const char* path : {
             "/preview/1/0",
             "/preview/1/3",
             "/preview/2/1",
             "/preview/0/1",
             "/preview/01/1",
             "/preview/1/01",
             "/preview/+1/1",
             "/preview/1/-1",
             "/preview/1/ 1",
             "/preview/1/1/",
             "/preview/1/1.png",
             "/preview/1/1/1",
             "/preview/1",
             "/preview/1/",
             "/preview//1",
             "/preview/",
             "/preview/18446744073709551617/1",
             "/preview/1/18446744073709551617",
             "/preview/1/%31",
             "/preview/../preview/1/1",
             "/preview/1/../1",
             "/preview/etc/passwd",
             "/preview1/1",
             "/reply/1",
             "/index.html",
             "",
         }) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(images.find(path));
    }
}

TEST(PageImages, TheSamePagesKeepTheirPaths) {
    PageImages images;
    const auto first = images.keep({image('a'), image('b')});
    const auto other = images.keep({image('a'), image('c')});
    EXPECT_NE(other, first);
    EXPECT_EQ(images.keep({image('a'), image('b')}), first);
}

TEST(PageImages, TheOldestRendersGoWhenTooMuchIsKept) {
    const std::size_t third = 100;
    PageImages images(3 * third);
    const auto oldest = images.keep({image('a', third)});
    const auto older = images.keep({image('b', third)});
    const auto newer = images.keep({image('c', third)});
    EXPECT_TRUE(images.find(oldest[0]));
    // Keeping the same pages again makes them the newest: the next to go is the older.
    EXPECT_EQ(images.keep({image('a', third)}), oldest);
    const auto newest = images.keep({image('d', third)});
    EXPECT_FALSE(images.find(older[0]));
    for (const auto* kept : {&oldest, &newer, &newest})
        EXPECT_TRUE(images.find(kept->front()));

    // One render larger than the whole allowance is still served.
    const auto huge = images.keep({image('e', 3 * third + 1)});
    EXPECT_TRUE(images.find(huge[0]));
    EXPECT_FALSE(images.find(newest[0]));
}

TEST(PageImages, ANewPageFindsNoneOfTheOldPaths) {
    PageImages images;
    const auto kept = images.keep({image('a')});
    images.clear();
    EXPECT_FALSE(images.find(kept[0]));
    EXPECT_NE(images.keep({image('a')}), kept);
}

}  // namespace
