/*
 * Runs the command-line program once per case, with and without --automation, while the authority
 * variable is unset, names a certificate file or names an unusable one. Each run must exit with
 * the status in the table, and a run refused with 2 must name the file on its standard error.
 */
#include <gtest/gtest.h>

#include "child_process.hpp"
#include "smtp_test_server.hpp"
#include "tv_certs/root_certificates.hpp"

namespace {

using tv_test::run_process;

TEST(TvCmdTestAuthority, ReadOnlyInATestRunAndAFileThatHoldsNoneStopsStartUp) {
    tv_test::TempFolder folder;
    const std::string data = (folder.path() / "data").string();
    const std::string ca = (tv_test::test_certificates() / "ca.pem").string();
    struct Case {
        bool automation;
        std::optional<std::string> authority;
        int status;
    };
    // Without --automation the variable is not even read: a bad file changes nothing.
    const std::vector<Case> cases = {{true, std::nullopt, 0},
                                     {true, ca, 0},
                                     {true, "/nonexistent/ca.pem", 2},
                                     {true, TV_TEST_SUPPORT_DIR "/make-test-certs.sh", 2},
                                     {false, ca, 0},
                                     {false, "/nonexistent/ca.pem", 0},
                                     {false, TV_TEST_SUPPORT_DIR "/make-test-certs.sh", 0}};
    for (const Case& c : cases) {
        // An empty optional is shown as "unset", so a failure tells which of the seven cases it
        // belongs to.
        SCOPED_TRACE((c.automation ? "--automation, " : "") + c.authority.value_or("unset"));
        std::vector<std::string> argv = {TV_CMD_PATH, "--data-dir", data};
        if (c.automation)
            argv.push_back("--automation");
        argv.insert(argv.end(), {"dev_report", R"({"id": 1, "value": "x"})"});
        auto run = run_process(argv, {{tv_certs::TEST_AUTHORITY_VARIABLE, c.authority}});
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.status == 2) {
            // Both cases that expect 2 carry a path, so the optional can be read here without a
            // check.
            EXPECT_NE(run.err.find(*c.authority), std::string::npos) << run.err;
        }
    }
}

}  // namespace
