#pragma once

#include <optional>
#include <string>
#include <vector>

namespace shell {

struct Options {
    // Driven by WebDriver in the end-to-end tests.
    bool automation = false;
    // With automation only: the dialogs' scripted answers (a JSON list).
    std::optional<std::string> dialog_script;
    // With automation only: the update endpoint and key of a test's own server.
    std::optional<std::string> test_updater;
    // With automation only: the file of the tests' own certificate authority,
    // trusted beside the built-in roots (tv_certs::TEST_AUTHORITY_VARIABLE).
    std::optional<std::string> test_authority;
    // The command line as started, for a restart.
    std::vector<std::string> argv;
};

// Environment variable read only together with --automation.
inline constexpr const char* DIALOG_SCRIPT_VARIABLE = "TALLYVANE_TEST_DIALOGS";

[[nodiscard]] Options read_options(int argc, char** argv);

// The file a restart starts: the AppImage when running from one, else the
// executable that /proc/self/exe names. Once an update has replaced that file,
// the link names the old one with " (deleted)" appended; the new file is at the
// path without it. Empty when neither is known.
[[nodiscard]] std::string image_to_restart(const std::optional<std::string>& appimage,
                                           std::string running_executable);

}  // namespace shell
