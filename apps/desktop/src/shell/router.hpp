#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tv_app/app_handle.hpp"
#include "tv_app/commands/dispatch.hpp"
#include "tv_config/capability.hpp"
#include "tv_shell/service.hpp"

namespace shell {

// Runs a job on the main thread (g_idle_add in the window; at once in tests).
using PostToMain = std::function<void(std::function<void()>)>;
using DispatchFn = std::function<bool(commands::Call)>;

// Where each message of the page goes: program commands to the dispatcher, shell
// commands to their service once the capability allows them. Program commands
// that arrive before start-up has finished wait until it has.
class Router {
  public:
    Router(const config::Capability& capability, std::string window, DispatchFn dispatch,
           std::shared_ptr<AppHandle> host, PostToMain post);

    void add_service(std::unique_ptr<Service> service);

    // One message of the page: the JSON text {"cmd": NAME, "args": VALUE}.
    // Answers exactly once, on the main thread.
    void handle(std::string_view message, Respond respond);

    // Start-up has finished: serve the waiting calls and every later one at once.
    void start_serving();

  private:
    struct Waiting {
        std::string name;
        nlohmann::json args;
        Respond respond;
    };

    void route(std::string name, nlohmann::json args, Respond respond);
    void to_dispatcher(std::string name, nlohmann::json args, Respond respond);

    const config::Capability& capability_;
    std::string window_;
    DispatchFn dispatch_;
    std::shared_ptr<AppHandle> host_;
    PostToMain post_;
    std::vector<std::unique_ptr<Service>> services_;
    bool serving_ = false;
    std::deque<Waiting> waiting_;
};

}  // namespace shell
