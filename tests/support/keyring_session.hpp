#pragma once

// The private Secret Service of a test (keyring-session.sh): gnome-keyring on
// a D-Bus session bus of its own, HOME and XDG folders in a fresh folder.

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "child_process.hpp"

#ifndef TV_TEST_SUPPORT_DIR
#error "TV_TEST_SUPPORT_DIR must name tests/support"
#endif

namespace tv_test {

class KeyringSession {
  public:
    enum class Mode { Unlocked, Locked, Empty };

    explicit KeyringSession(Mode mode = Mode::Unlocked) : folder_("tv-keyring") {
        const char* name = mode == Mode::Locked  ? "locked"
                           : mode == Mode::Empty ? "empty"
                                                 : "unlocked";
        process_.emplace(
            std::vector<std::string>{"/bin/bash", TV_TEST_SUPPORT_DIR "/keyring-session.sh",
                                     (folder_.path() / "session").string(), name},
            EnvChanges{}, folder_.path() / "session.log");
        auto line = process_->read_line(std::chrono::seconds(30));
        constexpr std::string_view PREFIX = "DBUS_SESSION_BUS_ADDRESS=";
        if (!line || !line->starts_with(PREFIX))
            throw std::runtime_error("the keyring session did not start: " +
                                     read_whole_file(folder_.path() / "session.log"));
        address_ = line->substr(PREFIX.size());
    }

    const std::string& bus_address() const { return address_; }

    // What a child needs to use this store and nothing of the user's.
    EnvChanges environment() const {
        const fs::path home = folder_.path() / "client";
        return {{"DBUS_SESSION_BUS_ADDRESS", address_},
                {"HOME", home.string()},
                {"XDG_DATA_HOME", (home / "data").string()},
                {"XDG_CONFIG_HOME", (home / "config").string()},
                {"XDG_CACHE_HOME", (home / "cache").string()},
                {"XDG_RUNTIME_DIR", std::nullopt},
                {"DISPLAY", std::nullopt},
                {"WAYLAND_DISPLAY", std::nullopt}};
    }

    // Points this test process at the session. GLib keeps the first session
    // bus a process connects to, so call it before any secret-store use.
    void enter() const {
        for (const auto& [name, value] : environment()) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

  private:
    TempFolder folder_;
    std::optional<ChildProcess> process_;
    std::string address_;
};

// A session bus address where nothing listens: the secret store is unreachable.
inline EnvChanges without_session_bus() {
    return {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tallyvane-test-bus"},
            {"DISPLAY", std::nullopt},
            {"WAYLAND_DISPLAY", std::nullopt}};
}

}  // namespace tv_test
