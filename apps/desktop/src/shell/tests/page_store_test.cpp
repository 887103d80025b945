/*
 * Checks the table of web page files embedded in the program: entries must unpack to their
 * declared size, the entry document must name the assets stored with it, and lookups must match
 * whole paths. The tests get the table from config::embedded_page_files, search it with
 * find_page_file and unpack entries with decompress, which yields either the bytes or an error
 * text.
 */
#include <gtest/gtest.h>

#include <array>

#include "tv_shell/page_store.hpp"

namespace {

TEST(PageStore, HoldsTheFourFilesOfThePageWithTheirTypes) {
    const auto files = config::embedded_page_files();
    ASSERT_EQ(files.size(), 4u);
    int scripts = 0, sheets = 0;
    for (const auto& file : files) {
        auto body = shell::decompress(file);
        ASSERT_TRUE(body) << body.error();
        EXPECT_EQ(body->size(), file.size) << file.path;
        EXPECT_LT(file.compressed.size(), file.size) << file.path;
        // A true condition adds 1, so the totals below demand exactly one script and one style
        // sheet under /assets/.
        scripts += file.content_type == "text/javascript" && file.path.starts_with("/assets/");
        sheets += file.content_type == "text/css" && file.path.starts_with("/assets/");
    }
    EXPECT_EQ(scripts, 1);
    EXPECT_EQ(sheets, 1);
    const auto* mark = shell::find_page_file(files, "/logo.svg");
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->content_type, "image/svg+xml");
}

TEST(PageStore, TheEntryDocumentNamesTheEmbeddedScriptAndStyleSheet) {
    const auto files = config::embedded_page_files();
    // The root path is an alias: looking up "/" returns the entry whose own path is /index.html.
    const auto* entry = shell::find_page_file(files, "/");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->path, "/index.html");
    EXPECT_EQ(entry->content_type, "text/html");
    const auto html = shell::decompress(*entry);
    ASSERT_TRUE(html);
    EXPECT_NE(html->find(R"(<div id="root"></div>)"), std::string::npos);
    for (const auto& file : files) {
        if (file.path.starts_with("/assets/")) {
            EXPECT_NE(html->find(std::string(file.path)), std::string::npos) << file.path;
        }
    }
}

TEST(PageStore, FindsNothingOutsideTheTable) {
    const auto files = config::embedded_page_files();
    for (const char* path :
         {"/index.htm", "/assets/", "/../index.html", "/logo.svg/", "index.html"})
        EXPECT_EQ(shell::find_page_file(files, path), nullptr) << path;
}

TEST(PageStore, ReportsADamagedFile) {
    const std::array<std::uint8_t, 4> junk{1, 2, 3, 4};
    // Four bytes claim to unpack to 10; the failure must come back as a text naming the path.
    const config::PageFile file{"/index.html", "text/html", junk, 10};
    const auto body = shell::decompress(file);
    ASSERT_FALSE(body);
    EXPECT_EQ(body.error(), "the embedded file /index.html is damaged");
}

}  // namespace
