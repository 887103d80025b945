/*
 * Turns the process's arguments and environment into Options, and picks the file that a restart
 * should start.
 */
#include "tv_shell/options.hpp"

#include <cstdlib>
#include <string_view>

#include "tv_certs/root_certificates.hpp"
#include "tv_shell/updater.hpp"

namespace shell {

Options read_options(int argc, char** argv) {
    Options options;
    for (int i = 0; i < argc; ++i) {
        options.argv.emplace_back(argv[i]);
        if (i > 0 && std::string_view(argv[i]) == "--automation")
            options.automation = true;
    }
    // The flag is looked for in the whole command line first, so its position does not matter;
    // without it the three variables are not read and their options stay nullopt.
    if (options.automation) {
        if (const char* script = std::getenv(DIALOG_SCRIPT_VARIABLE))
            options.dialog_script = script;
        if (const char* updater = std::getenv(updater::TEST_UPDATER_VARIABLE))
            options.test_updater = updater;
        if (const char* authority = std::getenv(tv_certs::TEST_AUTHORITY_VARIABLE))
            options.test_authority = authority;
    }
    return options;
}

std::string image_to_restart(const std::optional<std::string>& appimage,
                             std::string running_executable) {
    if (appimage && !appimage->empty())
        return *appimage;
    // "/usr/bin/app (deleted)" loses its last 10 characters and becomes "/usr/bin/app"; a path
    // without the suffix comes back unchanged.
    constexpr std::string_view replaced = " (deleted)";
    if (running_executable.ends_with(replaced))
        running_executable.resize(running_executable.size() - replaced.size());
    return running_executable;
}

}  // namespace shell
