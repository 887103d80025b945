#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace state {
struct AppState;
}

// What a command or the scheduler may ask of the host it runs in: the window
// shell, or tv-cmd without a window. Every member may be called from any thread.
class AppHandle {
  public:
    virtual ~AppHandle() = default;

    // The registered application state; null until start-up has registered it.
    [[nodiscard]] virtual std::shared_ptr<state::AppState> app_state() const = 0;

    // Delivers an event to the page's listeners ("data-changed", "backup-completed").
    virtual void emit(std::string_view event, const nlohmann::json& payload) = 0;

    // Opens a file, folder or link with the desktop's default handler.
    [[nodiscard]] virtual std::expected<void, std::string> open_with_default(
        const std::string& target) = 0;

    // Shows a file in the desktop's file manager.
    [[nodiscard]] virtual std::expected<void, std::string> reveal(
        const std::filesystem::path& path) = 0;
};
