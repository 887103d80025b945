/*
 * Pins down what the main window may call, first through allows() and then by counting the entries
 * of the resolved table. Each test resolves the capability afresh, so none depends on another. The
 * last test calls resolve_capability directly with a permission that no set defines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "tv_config/capability.hpp"

namespace {

TEST(MainCapability, AllowsWhatThePageCallsAndNothingThatEndsOrEscapesIt) {
    const auto capability = config::main_capability();
    ASSERT_TRUE(capability) << capability.error();
    const struct {
        const char* command;
        bool allowed;
    } cases[] = {
        {"plugin:event|listen", true},     {"plugin:event|unlisten", true},
        {"plugin:dialog|open", true},      {"plugin:dialog|save", true},
        {"plugin:dialog|message", true},   {"plugin:process|restart", true},
        {"plugin:updater|check", true},    {"plugin:updater|download_and_install", true},
        {"plugin:opener|open_path", true}, {"plugin:process|exit", false},
        {"plugin:window|create", false},   {"plugin:window|close", false},
        {"plugin:fs|read_file", false},    {"plugin:shell|execute", false},
        {"plugin:dialog|open ", false},    {"plugin:Dialog|open", false},
        {"reference_data", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(capability->allows("main", c.command), c.allowed) << c.command;
}

TEST(MainCapability, GrantsOnlyTheWindowMain) {
    const auto capability = config::main_capability();
    ASSERT_TRUE(capability);
    // The command is one that "main" may call, so only the window name can cause the refusal.
    EXPECT_FALSE(capability->allows("other", "plugin:dialog|open"));
    EXPECT_FALSE(capability->allows("", "plugin:event|listen"));
}

TEST(MainCapability, ScopedGrantsAddASecondEntry) {
    const auto capability = config::main_capability();
    ASSERT_TRUE(capability);
    const auto count = [&](const char* name) {
        return std::ranges::count(capability->commands, name, &config::AllowedCommand::name);
    };
    // One entry comes from "opener:default" and one from the separate grant with its own scope;
    // the dialog command below has a single grant.
    EXPECT_EQ(count("plugin:opener|open_url"), 2);
    EXPECT_EQ(count("plugin:opener|reveal_item_in_dir"), 2);
    EXPECT_EQ(count("plugin:dialog|open"), 1);
}

// Per service, the commands the window may call and how many entries each has.
TEST(MainCapability, GrantsExactlyTheCommandsOfTheServicesThePageUses) {
    const auto capability = config::main_capability();
    ASSERT_TRUE(capability);
    std::map<std::string, std::map<std::string, int>> granted;
    for (const auto& entry : capability->commands) {
        // Splits "plugin:dialog|open" into "plugin:dialog" and "open". A count seen for the first
        // time starts at zero.
        const std::size_t bar = entry.name.find('|');
        granted[entry.name.substr(0, bar)][entry.name.substr(bar + 1)] += 1;
    }
    const std::map<std::string, std::map<std::string, int>> expected = {
        {"plugin:dialog", {{"message", 1}, {"open", 1}, {"save", 1}}},
        {"plugin:event", {{"emit", 1}, {"emit_to", 1}, {"listen", 1}, {"unlisten", 1}}},
        {"plugin:opener", {{"open_path", 1}, {"open_url", 2}, {"reveal_item_in_dir", 2}}},
        {"plugin:process", {{"restart", 1}}},
        {"plugin:resources", {{"close", 1}}},
        {"plugin:updater",
         {{"check", 1}, {"download", 1}, {"download_and_install", 1}, {"install", 1}}},
    };
    // Map equality works both ways, so a command too many fails as surely as a missing one. The
    // expected counts add up to 18 entries.
    EXPECT_EQ(granted, expected);
}

TEST(ResolveCapability, RefusesAnUnknownPermission) {
    const auto capability = config::resolve_capability(
        "c", "d", {"main"}, {{"dialog:allow-everything", {}}}, config::shell_permission_sets());
    ASSERT_FALSE(capability);
    // The message must carry the permission exactly as it was granted.
    EXPECT_EQ(capability.error(), "unknown permission dialog:allow-everything");
}

}  // namespace
