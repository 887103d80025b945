#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace config {

// One shell-service command that a window may call, e.g. "plugin:dialog|open".
// A scoped grant adds a second entry for the same command with its scope.
struct AllowedCommand {
    std::string name;
    std::string window;
    std::vector<std::string> scope;
};

// What one window may call of the shell's services. The program's own
// commands are never subject to it.
struct Capability {
    std::string identifier;
    std::string description;
    std::vector<std::string> windows;
    std::vector<std::string> permissions;
    std::vector<AllowedCommand> commands;

    [[nodiscard]] bool allows(std::string_view window, std::string_view command) const;
};

// A permission of a shell service and the commands it allows ("dialog:default").
struct PermissionSet {
    std::string_view id;
    std::vector<std::string_view> commands;
    // Sets that this one includes, for the core's umbrella set.
    std::vector<std::string_view> includes;
};

// A permission granted to a window, with the scope it is limited to.
struct Grant {
    std::string_view permission;
    std::vector<std::string> scope;
};

// The permission sets of the services this shell has.
[[nodiscard]] std::span<const PermissionSet> shell_permission_sets();

// Expands the grants into the table of allowed commands; a grant that names no
// known permission is an error, so a typo cannot silently drop a command.
[[nodiscard]] std::expected<Capability, std::string> resolve_capability(
    std::string identifier, std::string description, std::vector<std::string> windows,
    const std::vector<Grant>& grants, std::span<const PermissionSet> sets);

// The one capability of the window "main".
[[nodiscard]] std::expected<Capability, std::string> main_capability();

}  // namespace config
