/*
 * Handles the "emit" command by passing a named event and its optional payload to the host, and
 * leaves other commands unanswered by returning false.
 */
#include <thread>

#include "tv_shell/services.hpp"

namespace shell {

bool AutomationService::serve(std::string_view command, const nlohmann::json& args,
                              Respond respond) {
    if (command != "emit")
        return false;
    if (!args.is_object() || !args.contains("event") || !args["event"].is_string()) {
        respond(error_reply("emit needs an event name"));
        return true;
    }
    std::string event = args["event"].get<std::string>();
    nlohmann::json payload = args.contains("payload") ? args["payload"] : nlohmann::json();
    // The thread owns copies of its data because args may be gone before it runs.
    std::thread([host = host_, event = std::move(event), payload = std::move(payload)] {
        host->emit(event, payload);
    }).detach();
    respond(ok_reply(nullptr));
    return true;
}

}  // namespace shell
