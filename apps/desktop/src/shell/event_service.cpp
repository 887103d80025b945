/*
 * Keeps the page's event subscriptions and passes each emitted event to the matching ones. serve
 * adds and removes entries in listeners_; emit builds one JSON message for each match and hands it
 * to deliver_ with the handler number the page gave.
 */
#include <algorithm>

#include <fmt/format.h>

#include "tv_core/json_text.hpp"
#include "tv_shell/services.hpp"

namespace shell {

bool EventService::serve(std::string_view command, const nlohmann::json& args, Respond respond) {
    const auto text = [&](const char* key) {
        return args.is_object() && args.contains(key) && args[key].is_string()
                   ? args[key].get<std::string>()
                   : std::string();
    };
    const auto integer = [&](const char* key) -> std::optional<long long> {
        if (args.is_object() && args.contains(key) && args[key].is_number_integer())
            return args[key].get<long long>();
        return std::nullopt;
    };
    if (command == "listen") {
        const std::string event = text("event");
        const auto handler = integer("handler");
        if (event.empty() || !handler) {
            respond(error_reply("listen needs an event name and a handler"));
            return true;
        }
        // The id names this one subscription for unlisten; the handler number is the page's own
        // and may occur in several.
        const long long id = next_id_++;
        listeners_.push_back({id, event, *handler});
        respond(ok_reply(id));
        return true;
    }
    if (command == "unlisten") {
        const std::string event = text("event");
        const auto id = integer("eventId");
        // Id and event name must both match. A missing or unknown id removes nothing and is still
        // answered with null.
        std::erase_if(listeners_, [&](const Listener& listener) {
            return id && listener.id == *id && listener.event == event;
        });
        respond(ok_reply(nullptr));
        return true;
    }
    return false;
}

void EventService::emit(std::string_view event, const std::string& payload_json) {
    // Copied first: a handler may subscribe or unsubscribe while it runs.
    const std::vector<Listener> targets = listeners_;
    // A listener removed during the loop still gets this event; one added waits for the next.
    for (const Listener& listener : targets) {
        if (listener.event != event)
            continue;
        // The payload is inserted as it stands, so it must already be valid JSON. Event "saved",
        // id 3 and payload [1] give {"event":"saved","id":3,"payload":[1]}.
        const std::string message = fmt::format(
            R"({{"event":{},"id":{},"payload":{}}})",
            tv_core::json::to_text_replacing(nlohmann::json(event)), listener.id, payload_json);
        deliver_(listener.handler, message);
    }
}

}  // namespace shell
