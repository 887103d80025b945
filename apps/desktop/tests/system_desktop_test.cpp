/*
 * Checks the commands that hand something to the desktop: a link, the data folder, or an item to
 * show in its folder. They run with the fixture's recording host, so nothing is really opened. A
 * test compares the command's answer with what reached the host, and a refusal must reach it with
 * nothing.
 */
#include "system_fixture.hpp"

namespace system_test {
namespace {

class DesktopTest : public SystemTest {};

TEST_F(DesktopTest, OpensOnlyHttpsAndMailtoLinksUnchanged) {
    const std::pair<const char*, bool> cases[] = {
        {"https://example.org/help?q=1#x", true},
        {"https://", true},
        {"mailto:help@example.org?subject=Hi%20there&body=Line", true},
        {"mailto:", true},
        {"http://example.org", false},
        {" https://example.org", false},
        {"HTTPS://example.org", false},
        {"Mailto:a@b.c", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"", false},
    };
    for (const auto& [url, accepted] : cases) {
        SCOPED_TRACE(url);
        // The recording grows over the whole test, so it is emptied to show just this link.
        recording_->opened.clear();
        auto reply = call("open_url", {{"url", url}});
        EXPECT_EQ(reply.ok, accepted) << reply.text;
        if (accepted) {
            EXPECT_EQ(recording_->opened, std::vector<std::string>{url});
        } else {
            EXPECT_EQ(reply.text, "Only https links can be opened");
            EXPECT_TRUE(recording_->opened.empty());
        }
    }
}

TEST_F(DesktopTest, OpenerFailuresAreTheCommandsErrors) {
    // The host returns this text as its error, and it must come out of both commands unchanged.
    recording_->fail_with = "no handler for https";
    EXPECT_EQ(refused("open_url", {{"url", "https://example.org"}}), "no handler for https");
    EXPECT_EQ(refused("open_data_folder"), "no handler for https");
}

TEST_F(DesktopTest, OpensTheDataFolder) {
    ok("open_data_folder");
    EXPECT_EQ(recording_->opened, std::vector<std::string>{data_dir().string()});
}

TEST_F(DesktopTest, RevealsTheResolvedPathOfAnExistingItem) {
    write_file(outside() / "real.zip", "z");
    fs::create_symlink(outside() / "real.zip", outside() / "link.zip");
    ok("reveal_path", {{"path", (outside() / "link.zip").string()}});
    ok("reveal_path", {{"path", (outside() / "." / "real.zip").string()}});
    // A link and a path with a "." in it both arrive as the one real path.
    EXPECT_EQ(recording_->revealed, (std::vector<fs::path>{fs::canonical(outside() / "real.zip"),
                                                           fs::canonical(outside() / "real.zip")}));

    EXPECT_EQ(refused("reveal_path", {{"path", (outside() / "missing").string()}}),
              "No such file or directory");
    // Still two: the missing item was refused before the host was asked.
    EXPECT_EQ(recording_->revealed.size(), 2u);
}

TEST_F(DesktopTest, ArgumentsAreRequired) {
    EXPECT_TRUE(refused("open_url").starts_with("invalid args `url` for command `open_url`"));
    EXPECT_TRUE(
        refused("reveal_path", {{"path", 3}}).starts_with("invalid args `path` for command"));
}

}  // namespace
}  // namespace system_test
