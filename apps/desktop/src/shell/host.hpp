#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "tv_app/app_handle.hpp"
#include "tv_shell/page_images.hpp"
#include "tv_shell/services.hpp"

namespace shell {

// What the back end may ask of the window: its state, events to the page and
// the desktop's applications. Every member may be called from any thread.
class ShellHost final : public AppHandle {
  public:
    // `deliver` runs on the main thread with the event name and its payload's JSON text.
    using EventSink = std::function<void(const std::string& event, const std::string& payload)>;

    ShellHost(OpenerService& opener, PageImages& page_images, EventSink deliver)
        : opener_(opener), page_images_(page_images), deliver_(std::move(deliver)) {}

    void set_state(std::shared_ptr<state::AppState> state);

    [[nodiscard]] std::shared_ptr<state::AppState> app_state() const override;
    void emit(std::string_view event, const nlohmann::json& payload) override;
    [[nodiscard]] std::expected<void, std::string> open_with_default(
        const std::string& target) override;
    [[nodiscard]] std::expected<void, std::string> reveal(
        const std::filesystem::path& path) override;
    [[nodiscard]] bool serves_page_images() const override;
    [[nodiscard]] std::vector<std::string> keep_page_images(
        std::vector<std::vector<std::uint8_t>> pages) override;

  private:
    OpenerService& opener_;
    PageImages& page_images_;
    EventSink deliver_;
    mutable std::mutex mutex_;
    std::shared_ptr<state::AppState> state_;
};

}  // namespace shell
