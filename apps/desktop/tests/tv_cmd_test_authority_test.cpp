#include <gtest/gtest.h>

#include "child_process.hpp"
#include "smtp_test_server.hpp"
#include "tv_certs/root_certificates.hpp"

namespace {

using tv_test::run_process;

TEST(TvCmdTestAuthority, AFileThatHoldsNoAuthorityStopsStartUp) {
    tv_test::TempFolder folder;
    const std::string data = (folder.path() / "data").string();
    const std::string ca = (tv_test::test_certificates() / "ca.pem").string();
    struct Case {
        std::optional<std::string> authority;
        int status;
    };
    const std::vector<Case> cases = {{std::nullopt, 0},
                                     {ca, 0},
                                     {"/nonexistent/ca.pem", 2},
                                     {TV_TEST_SUPPORT_DIR "/make-test-certs.sh", 2}};
    for (const Case& c : cases) {
        auto run = run_process(
            {TV_CMD_PATH, "--data-dir", data, "dev_report", R"({"id": 1, "value": "x"})"},
            {{tv_certs::TEST_AUTHORITY_VARIABLE, c.authority}});
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.status == 2) {
            EXPECT_NE(run.err.find(*c.authority), std::string::npos) << run.err;
        }
    }
}

}  // namespace
