/*
 * Lets a test call a command by name and get its reply as an ordinary return value.
 * dispatch_and_wait hands the dispatcher a callback that fills a promise, then blocks on the
 * matching future. A test that passes in its own TestHandle can read the emitted events from it
 * afterwards.
 */
#pragma once

#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tv_app/app_handle.hpp"
#include "tv_app/commands/dispatch.hpp"
#include "tv_app/state.hpp"

namespace tv_test {

// A host without a window whose state the test sets; it keeps every event
// it is asked to deliver.
class TestHandle final : public AppHandle {
  public:
    using Event = std::pair<std::string, nlohmann::json>;

    explicit TestHandle(std::shared_ptr<state::AppState> state = nullptr)
        : state_(std::move(state)) {}
    std::shared_ptr<state::AppState> app_state() const override { return state_; }
    void emit(std::string_view event, const nlohmann::json& payload) override {
        // emit and events take the same lock, so a command may emit on another thread while the
        // test reads; events hands back a copy.
        std::lock_guard lock(mutex_);
        events_.emplace_back(std::string(event), payload);
    }
    std::expected<void, std::string> open_with_default(const std::string&) override {
        return std::unexpected(std::string("no window"));
    }
    std::expected<void, std::string> reveal(const std::filesystem::path&) override {
        return std::unexpected(std::string("no window"));
    }

    std::vector<Event> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }

  private:
    std::shared_ptr<state::AppState> state_;
    mutable std::mutex mutex_;
    std::vector<Event> events_;
};

struct Dispatched {
    bool handled = false;
    commands::Reply reply;
};

// Dispatches one call and waits for its reply.
inline Dispatched dispatch_and_wait(
    std::string name, commands::Payload payload,
    std::shared_ptr<AppHandle> app = std::make_shared<TestHandle>()) {
    std::promise<commands::Reply> done;
    auto reply = done.get_future();
    // The callback holds `done` by reference, so this frame has to outlive it. It may reply only
    // once: a second set_value throws.
    bool handled = commands::dispatch(
        commands::Call{std::move(name), std::move(payload), std::move(app),
                       [&done](commands::Reply r) { done.set_value(std::move(r)); }});
    // Returns before get(), which would block on a promise that holds no value.
    if (!handled)
        return {};
    return {true, reply.get()};
}

}  // namespace tv_test
