/*
 * Turns a short list of granted permissions into a flat table of command names per window, and
 * answers lookups against that table. main_capability supplies the grants, resolve_capability
 * walks them in order, and expand looks each one up in the permission sets and appends its
 * commands, following included sets first. All naming of commands happens during expansion, so a
 * lookup is a plain text comparison.
 */
#include "tv_config/capability.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace config {

// Both texts must match exactly, case and spaces included, and an empty window name is no
// wildcard. The entry's scope is not compared, so true means only that some grant names the
// command.
bool Capability::allows(std::string_view window, std::string_view command) const {
    return std::ranges::any_of(commands, [&](const AllowedCommand& entry) {
        return entry.name == command && entry.window == window;
    });
}

std::span<const PermissionSet> shell_permission_sets() {
    // Static because callers receive a span into this vector, which must outlive the call.
    static const std::vector<PermissionSet> sets = {
        {"core:default", {}, {"core:event:default", "core:resources:default"}},
        {"core:event:default", {"emit", "emit_to", "listen", "unlisten"}, {}},
        {"core:resources:default", {"close"}, {}},
        {"dialog:default", {"message", "open", "save"}, {}},
        {"opener:default", {"open_url", "reveal_item_in_dir"}, {}},
        {"opener:allow-open-url", {"open_url"}, {}},
        {"opener:allow-open-path", {"open_path"}, {}},
        {"opener:allow-reveal-item-in-dir", {"reveal_item_in_dir"}, {}},
        {"process:allow-restart", {"restart"}, {}},
        {"process:allow-exit", {"exit"}, {}},
        {"updater:default", {"check", "download", "download_and_install", "install"}, {}},
    };
    return sets;
}

namespace {

// "core:event:default" serves the service "event"; "dialog:default" the service "dialog".
std::string_view service_of(std::string_view permission) {
    // Drops the five characters of "core:", so "core:event:default" becomes "event:default" and
    // the cut at the next colon leaves "event". A name without a colon is returned whole.
    if (permission.starts_with("core:"))
        permission.remove_prefix(5);
    return permission.substr(0, permission.find(':'));
}

std::expected<void, std::string> expand(std::string_view permission,
                                        const std::vector<std::string>& scope,
                                        std::span<const PermissionSet> sets,
                                        std::vector<AllowedCommand>& out,
                                        const std::vector<std::string>& windows) {
    const auto set = std::ranges::find(sets, permission, &PermissionSet::id);
    if (set == sets.end())
        return std::unexpected(fmt::format("unknown permission {}", permission));
    // Included sets are expanded under their own names, which gives "plugin:event|emit" for
    // "core:default" rather than a service called "default". The scope of the outer grant goes
    // along. Includes must not form a cycle, as the recursion ends only at sets that include
    // nothing.
    for (std::string_view included : set->includes) {
        if (auto done = expand(included, scope, sets, out, windows); !done)
            return done;
    }
    for (std::string_view command : set->commands) {
        for (const std::string& window : windows) {
            // Entries are appended without a check for duplicates, so two grants of one command
            // each keep their own scope.
            out.push_back(
                {fmt::format("plugin:{}|{}", service_of(permission), command), window, scope});
        }
    }
    return {};
}

}  // namespace

std::expected<Capability, std::string> resolve_capability(std::string identifier,
                                                          std::string description,
                                                          std::vector<std::string> windows,
                                                          const std::vector<Grant>& grants,
                                                          std::span<const PermissionSet> sets) {
    Capability capability{
        std::move(identifier), std::move(description), std::move(windows), {}, {}};
    // The windows were moved into the capability above, so they are read from there. An error
    // discards the entries gathered so far.
    for (const Grant& grant : grants) {
        capability.permissions.emplace_back(grant.permission);
        if (auto done = expand(grant.permission, grant.scope, sets, capability.commands,
                               capability.windows);
            !done)
            return std::unexpected(std::move(done).error());
    }
    return capability;
}

std::expected<Capability, std::string> main_capability() {
    // Exiting is deliberately not granted: the page may restart the program, never end it.
    const std::vector<Grant> grants = {
        {"core:default", {}},
        {"dialog:default", {}},
        {"opener:default", {"mailto:*", "tel:*", "http://*", "https://*"}},
        {"opener:allow-open-url", {"https://*", "mailto:*"}},
        {"opener:allow-open-path", {"**"}},
        {"opener:allow-reveal-item-in-dir", {"**"}},
        {"process:allow-restart", {}},
        {"updater:default", {}},
    };
    return resolve_capability("main-capability", "What the main window may call of the shell",
                              {"main"}, grants, shell_permission_sets());
}

}  // namespace config
