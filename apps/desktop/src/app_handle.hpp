#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

    // Whether the host serves page images itself (the window, on the page's own scheme);
    // elsewhere they travel in the reply.
    [[nodiscard]] virtual bool serves_page_images() const { return false; }
    // Keeps a preview's PNG files and gives the address the page loads each from, in order.
    [[nodiscard]] virtual std::vector<std::string> keep_page_images(
        std::vector<std::vector<std::uint8_t>> pages) {
        (void)pages;
        return {};
    }
};
