#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tv_app/commands/table.hpp"

// The page's tests answer commands from a fake bridge, so a name that only the page
// knows passes every one of them and fails only in the real window. This holds the
// page's calls against the dispatcher's own table.
namespace {

namespace fs = std::filesystem;

// Called by the page before the back end serves them.
const std::set<std::string> NOT_YET_SERVED = {};

std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names passed as literals to the page's two roads to the back end, by file.
// Names with "plugin:" go to the shell's own services, not to the dispatcher.
std::map<std::string, std::string> page_command_names() {
    static const std::regex call(
        R"re(\b(?:invokeCommand|useCommandQuery)\s*(?:<[^()]*>)?\(\s*"([^"]+)")re");
    std::map<std::string, std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(TV_PAGE_SOURCES)) {
        const auto file = entry.path().filename().string();
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".ts" && ext != ".tsx") ||
            file.find(".test.") != std::string::npos)
            continue;
        const auto text = read_file(entry.path());
        for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
            const auto name = (*it)[1].str();
            if (!name.starts_with("plugin:"))
                names.emplace(name, fs::relative(entry.path(), TV_PAGE_SOURCES).string());
        }
    }
    return names;
}

std::set<std::string> dispatcher_names() {
    std::set<std::string> names;
    for (auto table : commands::module_tables())
        for (const auto& row : table)
            names.emplace(row.name);
    return names;
}

TEST(PageCommands, EveryCommandThePageCallsIsInTheDispatchTable) {
    const auto page = page_command_names();
    const auto served = dispatcher_names();
    // The scan itself must find the calls that are known to be there.
    ASSERT_TRUE(page.contains("bootstrap"));
    ASSERT_TRUE(page.contains("create_business"));
    for (const auto& [name, file] : page) {
        if (NOT_YET_SERVED.contains(name))
            continue;
        EXPECT_TRUE(served.contains(name))
            << file << " calls " << name << ", which no table serves";
    }
}

TEST(PageCommands, KnownGapsAreStillGaps) {
    const auto page = page_command_names();
    const auto served = dispatcher_names();
    for (const auto& name : NOT_YET_SERVED) {
        EXPECT_FALSE(served.contains(name)) << name << " is served now: take it off NOT_YET_SERVED";
        EXPECT_TRUE(page.contains(name)) << "the page no longer calls " << name;
    }
}

}  // namespace
