// The system libraries the program opens itself (tv_core::SharedLibrary) are
// loaded by the first command that needs one, never at start: each brings a
// tail of its own (TLS stacks, GIO, libxml2, ICU's data) that a command which
// never uses it should not pay for. The dynamic linker names every file it
// loads when LD_DEBUG asks it to.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_process.hpp"
#include "tv_cmd_requests.hpp"

namespace {

using nlohmann::json;

const std::vector<std::string> OPENED = {"libcurl.so",   "libidn2.so",           "libsecret-1.so",
                                         "librsvg-2.so", "libgdk_pixbuf-2.0.so", "libzip.so",
                                         "libicuuc.so"};

using tv_test::request;

// A business with one invoice to a customer of that name, then `then`.
std::string invoice_to(const std::string& customer, const json& then) {
    return tv_test::request_lines(
        {request("create_business",
                 {{"input", {{"name", "Shop"}, {"currency", "EUR"}}}, {"apply_preset", true}}),
         request("save_customer",
                 {{"business_id", 1}, {"id", nullptr}, {"input", {{"name", customer}}}}),
         tv_test::save_invoice({{"name", "Work"},
                                {"quantity", "2"},
                                {"unit_price", "99.50"},
                                {"tax_ids", json::array()}}),
         then});
}

// The libraries of OPENED that a file named by the dynamic linker's report begins with.
std::set<std::string> loaded(const std::string& report) {
    std::set<std::string> found;
    for (const std::string& name : OPENED)
        if (report.find("file=" + name) != std::string::npos)
            found.insert(name);
    return found;
}

TEST(TvCmd, OpensEachLibraryOnlyForTheCommandThatNeedsIt) {
    tv_test::TempFolder folder;
    const std::string pdf = (folder.path() / "invoice.pdf").string();
    const std::string backups = (folder.path() / "backups").string();
    struct Case {
        const char* what;
        std::string requests;
        std::set<std::string> opened;
    };
    const Case cases[] = {
        {"an invoice printed, all in ASCII",
         invoice_to("Ann",
                    request("save_document_pdf", {{"business_id", 1}, {"id", 1}, {"path", pdf}})),
         {}},
        {"a file name from a name outside ASCII",
         invoice_to("Zoë", request("suggested_pdf_name", {{"business_id", 1}, {"id", 1}})),
         {"libicuuc.so"}},
        {"a backup",
         invoice_to("Ann", request("backup_now", {{"folder", backups}})),
         {"libzip.so"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const tv_test::TempFolder data;
        const auto run =
            tv_test::run_process({TV_CMD_PATH, "--data-dir", (data.path() / "data").string()},
                                 {{"LD_DEBUG", "files"}}, c.requests);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.find("\"err\""), std::string::npos) << run.out;
        EXPECT_EQ(loaded(run.err), c.opened);
    }
}

}  // namespace
