#include "tv_shell/host.hpp"

#include "tv_core/json_text.hpp"
#include "tv_shell/main_thread.hpp"

namespace shell {

void ShellHost::set_state(std::shared_ptr<state::AppState> state) {
    std::lock_guard lock(mutex_);
    state_ = std::move(state);
}

std::shared_ptr<state::AppState> ShellHost::app_state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void ShellHost::emit(std::string_view event, const nlohmann::json& payload) {
    // Replace rather than throw on text that is not UTF-8: an event must never
    // take the sender down.
    std::string text = tv_core::json::to_text_replacing(payload);
    post_to_main([deliver = deliver_, event = std::string(event), text = std::move(text)] {
        deliver(event, text);
    });
}

std::expected<void, std::string> ShellHost::open_with_default(const std::string& target) {
    return opener_.open_with_default(target);
}

std::expected<void, std::string> ShellHost::reveal(const std::filesystem::path& path) {
    return opener_.reveal(path);
}

bool ShellHost::serves_page_images() const {
#ifdef TV_DEVELOPMENT_BUILD
    // The development server's page is another origin than the page's own scheme.
    return false;
#else
    return true;
#endif
}

std::vector<std::string> ShellHost::keep_page_images(std::vector<std::vector<std::uint8_t>> pages) {
    return page_images_.keep(std::move(pages));
}

}  // namespace shell
