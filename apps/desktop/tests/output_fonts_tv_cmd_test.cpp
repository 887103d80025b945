// The documents' fonts leave nothing behind: every tv-cmd run once wrote its
// 7.7 MB of fonts into a folder of TMPDIR that no exit removed. And a PDF
// made through tv-cmd has the fonts the window's has.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>

#include <nlohmann/json.hpp>

#include "child_process.hpp"
#include "tv_cmd_requests.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using tv_test::request;

// The first request of every run: a business and a customer with one invoice.
std::vector<json> one_invoice() {
    return {
        request("create_business",
                {{"input", {{"name", "Shop Ltd"}, {"currency", "EUR"}}}, {"apply_preset", false}}),
        request("save_customer",
                {{"business_id", 1}, {"id", nullptr}, {"input", {{"name", "Ann Smith"}}}}),
        tv_test::save_invoice({{"name", "Design"},
                               {"quantity", "2"},
                               {"unit_price", "150.00"},
                               {"tax_ids", json::array()}}),
    };
}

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

    const std::string input = tv_test::request_lines(one_invoice());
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

// tv-cmd once kept the system's fonts unloaded, so that the text of an SVG logo,
// which librsvg draws with them, came out as empty boxes in a script's PDF.
TEST(FontsThroughTvCmd, AnSvgLogosTextIsDrawnWithTheSystemsFonts) {
    tv_test::TempFolder folder;
    const fs::path logo = folder.path() / "logo.svg";
    std::ofstream(logo) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="60">)"
                        << R"(<text x="5" y="45" font-family="sans-serif" font-size="40">)"
                        << "Acme</text></svg>";
    std::vector<json> steps = one_invoice();
    steps.push_back(
        request("set_business_logo", {{"business_id", 1}, {"source_path", logo.string()}}));
    const fs::path pdf = folder.path() / "out.pdf";
    steps.push_back(
        request("save_document_pdf", {{"business_id", 1}, {"id", 1}, {"path", pdf.string()}}));
    const auto made =
        tv_test::run_process({TV_CMD_PATH, "--data-dir", (folder.path() / "data").string()}, {},
                             tv_test::request_lines(steps));
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_EQ(made.out.find("err"), std::string::npos) << made.out;

    const std::string bytes = tv_test::read_whole_file(pdf);
    const std::regex base_font(R"(/BaseFont\s*/(?:[A-Z]{6}\+)?([A-Za-z0-9-]+))");
    std::set<std::string> others;
    for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), base_font);
         it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1];
        const bool documents = std::regex_match(
            name, std::regex("(Inter|Poppins|NotoSans|NotoSerif|IBMPlexSerif|Lato)(-.*)?"));
        if (!documents)
            others.insert(name);
    }
    EXPECT_FALSE(others.empty()) << "the logo's text drew with no font";
}

}  // namespace
