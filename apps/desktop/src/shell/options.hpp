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
    // The command line as started, for a restart.
    std::vector<std::string> argv;
};

// Environment variable read only together with --automation.
inline constexpr const char* kDialogScriptVariable = "TALLYVANE_TEST_DIALOGS";

[[nodiscard]] Options read_options(int argc, char** argv);

}  // namespace shell
