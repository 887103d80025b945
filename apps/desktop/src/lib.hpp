#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tv_app/app_handle.hpp"
#include "tv_app/state.hpp"

// Start-up without a window, shared by the program's shell and tv-cmd.
//
// The shell calls `setup_app` once, on the main thread, after it has created
// the window and before it serves any command. On failure it writes
// `setup_failure_line(error)` to standard error and exits with status 101;
// no command is served then. On success the state has been handed to
// `manage`, so `AppHandle::app_state()` returns it from then on.
namespace lib {

// Where the host keeps the registered state, and what background work gets.
struct SetupHost {
    // Registers AppState with the host; called once, before background work starts.
    std::function<void(std::shared_ptr<state::AppState>)> manage;
    // The handle the background work (the scheduler) reaches the host through;
    // without one no scheduler is started.
    std::shared_ptr<AppHandle> app;
    // A folder chosen by the host itself (tv-cmd's --data-dir), used instead of
    // the one the environment names.
    std::optional<std::filesystem::path> data_dir;
};

// Reads an environment variable; none when unset.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The process environment.
[[nodiscard]] std::optional<std::string> process_env(const char* name);

// TALLYVANE_DATA_DIR when set and valid UTF-8, unchanged (empty or relative
// included); else the application's folder in the XDG data folder
// ($XDG_DATA_HOME when absolute, else ~/.local/share).
[[nodiscard]] std::expected<std::filesystem::path, std::string> resolve_data_dir(
    const EnvLookup& env);

// Creates files/ (and the data folder), opens tallyvane.db, applies the
// connection settings and migrates the schema. The error is the setup text,
// e.g. "Could not open database: database error: file is not a database". An
// interrupted restore that cannot be settled is no error: it stays for the
// next start, and the state's startup_notice says so.
[[nodiscard]] std::expected<std::shared_ptr<state::AppState>, std::string> open_state(
    const std::filesystem::path& data_dir);

// The setup step: data folder, state, registration, then the scheduler. The
// error is the step's text.
[[nodiscard]] std::expected<void, std::string> setup_app(const SetupHost& host);

// Before the process ends: a running backup is stopped (or, once writing its
// archive, finished) and its pieces removed, a restore is waited for, and the
// scheduler's thread is ended.
void shutdown();

// The one standard-error line of a failed setup step.
[[nodiscard]] std::string setup_failure_line(std::string_view error);

}  // namespace lib
