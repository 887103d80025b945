// The documents' fonts leave nothing behind: every tv-cmd run once wrote its
// 7.7 MB of fonts into a folder of TMPDIR that no exit removed.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "child_process.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(entry.path().string());
    return names;
}

TEST(FontsThroughTvCmd, TwentyPdfsLeaveTheTemporaryFolderAsItWas) {
    tv_test::TempFolder folder;
    const fs::path data = folder.path() / "data";
    const fs::path tmp = folder.path() / "tmp";
    fs::create_directories(tmp);
    std::ofstream(tmp / "already-here") << "x";
    const tv_test::EnvChanges env = {{"TMPDIR", tmp.string()}};

    const json setup[] = {
        {{"cmd", "create_business"},
         {"args",
          {{"input", {{"name", "Shop Ltd"}, {"currency", "EUR"}}}, {"apply_preset", false}}}},
        {{"cmd", "save_customer"},
         {"args", {{"business_id", 1}, {"id", nullptr}, {"input", {{"name", "Ann Smith"}}}}}},
        {{"cmd", "save_document"},
         {"args",
          {{"business_id", 1},
           {"id", nullptr},
           {"input",
            {{"kind", "invoice"},
             {"customer_id", 1},
             {"issue_date", "2025-03-10"},
             {"currency", "EUR"},
             {"lines", json::array({{{"name", "Design"},
                                     {"quantity", "2"},
                                     {"unit_price", "150.00"},
                                     {"tax_ids", json::array()}}})}}}}}},
    };
    std::string input;
    for (const json& request : setup)
        input += request.dump() + "\n";
    const auto made = tv_test::run_process({TV_CMD_PATH, "--data-dir", data.string()}, env, input);
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_EQ(made.out.find("err"), std::string::npos) << made.out;

    const std::set<std::string> before = entries(tmp);
    std::string first;
    for (int run = 0; run < 20; ++run) {
        const fs::path pdf = folder.path() / "out.pdf";
        const auto saved = tv_test::run_process(
            {TV_CMD_PATH, "--data-dir", data.string(), "save_document_pdf",
             json({{"business_id", 1}, {"id", 1}, {"path", pdf.string()}}).dump()},
            env);
        ASSERT_EQ(saved.status, 0) << saved.out << saved.err;
        const std::string bytes = tv_test::read_whole_file(pdf);
        ASSERT_TRUE(bytes.starts_with("%PDF-"));
        if (run == 0)
            first = bytes;
        EXPECT_EQ(bytes, first) << "run " << run;
        ASSERT_EQ(entries(tmp), before) << "after run " << run;
    }
}

}  // namespace
