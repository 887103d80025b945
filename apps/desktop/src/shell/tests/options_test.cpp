/*
 * Checks how the program reads its start: read_options turns arguments and environment variables
 * into options, and image_to_restart picks the file to run again. The first test sets three hook
 * variables and expects them in the options only together with the automation flag. Those
 * variables belong to the whole process, so they are unset at the end, before another test can see
 * them.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "tv_certs/root_certificates.hpp"
#include "tv_shell/options.hpp"
#include "tv_shell/updater.hpp"

namespace {

// The scripted dialogs, the test update server and the tests' authority are
// test hooks: they must never act for a person or decide whom a person's
// connections trust.
TEST(Options, TestHooksNeedAutomation) {
    setenv(shell::DIALOG_SCRIPT_VARIABLE, R"(["/tmp/x.csv"])", 1);
    setenv(shell::updater::TEST_UPDATER_VARIABLE,
           R"({"endpoint":"http://127.0.0.1:1/","pubkey":"K"})", 1);
    setenv(tv_certs::TEST_AUTHORITY_VARIABLE, "/tmp/ca.pem", 1);
    // The flag counts only when spelled exactly, so "=yes" spoils it. In the last case it stands
    // as argv[0], the program's name, and is not taken as a flag.
    const struct {
        std::vector<const char*> argv;
        bool automation;
    } cases[] = {
        {{"tallyvane"}, false},
        {{"tallyvane", "--automation"}, true},
        {{"tallyvane", "--automation=yes"}, false},
        {{"--automation"}, false},
    };
    for (const auto& c : cases) {
        // No null pointer ends this list, unlike main's argv, so the count passed along is its
        // only bound.
        std::vector<char*> argv;
        for (const char* arg : c.argv)
            argv.push_back(const_cast<char*>(arg));
        const auto options = shell::read_options(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(options.automation, c.automation) << c.argv.back();
        EXPECT_EQ(options.dialog_script.has_value(), c.automation) << c.argv.back();
        EXPECT_EQ(options.test_updater.has_value(), c.automation) << c.argv.back();
        EXPECT_EQ(options.test_authority.has_value(), c.automation) << c.argv.back();
        EXPECT_EQ(options.argv.size(), c.argv.size());
    }
    unsetenv(shell::DIALOG_SCRIPT_VARIABLE);
    unsetenv(shell::updater::TEST_UPDATER_VARIABLE);
    unsetenv(tv_certs::TEST_AUTHORITY_VARIABLE);
}

TEST(Options, RestartStartsTheImageThatIsInstalledNow) {
    // An AppImage path wins over the executable, which then lies in a temporary mount; an empty
    // one counts as unset. Linux adds " (deleted)" to the link of a replaced executable, and it is
    // cut only at the very end, so a name with it in the middle stays whole.
    const struct {
        std::optional<std::string> appimage;
        const char* executable;
        const char* expected;
    } cases[] = {
        {std::nullopt, "/usr/bin/tallyvane", "/usr/bin/tallyvane"},
        // Replaced by an update while running.
        {std::nullopt, "/usr/bin/tallyvane (deleted)", "/usr/bin/tallyvane"},
        {std::nullopt, "/opt/tally (deleted) vane", "/opt/tally (deleted) vane"},
        {"/home/u/Tallyvane.AppImage", "/tmp/.mount_x/usr/bin/tallyvane",
         "/home/u/Tallyvane.AppImage"},
        {"", "/usr/bin/tallyvane", "/usr/bin/tallyvane"},
        {std::nullopt, "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell::image_to_restart(c.appimage, c.executable), c.expected) << c.executable;
}

}  // namespace
