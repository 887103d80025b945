/*
 * Takes command calls from the page and passes each to a service or to the dispatcher. handle
 * parses the message and route decides by name: a "plugin:" command has to pass the capability and
 * then goes at once to the service it names, while other commands go to the dispatcher. Until
 * start_serving is called, the latter wait in waiting_. A command nobody knows gets the same
 * not-found text on both ways.
 */
#include "tv_shell/router.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "tv_core/json_parse.hpp"

namespace shell {

Router::Router(const config::Capability& capability, std::string window, DispatchFn dispatch,
               std::shared_ptr<AppHandle> host, PostToMain post)
    : capability_(capability),
      window_(std::move(window)),
      dispatch_(std::move(dispatch)),
      host_(std::move(host)),
      post_(std::move(post)) {}

void Router::add_service(std::unique_ptr<Service> service) {
    services_.push_back(std::move(service));
}

void Router::handle(std::string_view message, Respond respond) {
    auto parsed = tv_core::json::parse(message);
    // Nesting that is too deep gets its own answer; other parse errors leave request null, which
    // the next test answers as malformed.
    if (!parsed && parsed.error().message == tv_core::json::TOO_DEEP) {
        respond(error_reply(parsed.error().message));
        return;
    }
    nlohmann::json request = parsed ? std::move(*parsed) : nlohmann::json();
    if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
        respond(error_reply("The page sent a malformed command call"));
        return;
    }
    std::string name = request["cmd"].get<std::string>();
    nlohmann::json args =
        request.contains("args") ? std::move(request["args"]) : nlohmann::json::object();
    route(std::move(name), std::move(args), std::move(respond));
}

void Router::route(std::string name, nlohmann::json args, Respond respond) {
    if (!name.starts_with("plugin:")) {
        if (!serving_) {
            waiting_.push_back({std::move(name), std::move(args), std::move(respond)});
            return;
        }
        to_dispatcher(std::move(name), std::move(args), std::move(respond));
        return;
    }
    if (!capability_.allows(window_, name)) {
        respond(error_reply(fmt::format("Command {} not allowed by ACL", name)));
        return;
    }
    // "plugin:SERVICE|COMMAND"; the capability only holds well-formed names.
    const std::string_view full(name);
    // In "plugin:process|restart" the bar is at 14, so the service is the 14 - 7 = 7 characters
    // "process" and the command is "restart".
    const std::size_t bar = full.find('|');
    const std::string_view service_name = full.substr(7, bar - 7);
    const std::string_view command = full.substr(bar + 1);
    const auto service = std::ranges::find_if(
        services_, [&](const auto& service) { return service->name() == service_name; });
    if (service == services_.end() || !(*service)->serve(command, args, respond))
        respond(error_reply(commands::not_found_text(name)));
}

void Router::to_dispatcher(std::string name, nlohmann::json args, Respond respond) {
    commands::Call call;
    // Copied, as respond is below, because the not-found answer still needs both after call has
    // been moved away.
    call.name = name;
    call.payload = std::move(args);
    call.app = host_;
    // The dispatcher may answer from a worker thread; the page is answered on the main one.
    call.reply = [post = post_, respond](commands::Reply reply) {
        post([respond, reply = std::move(reply)]() mutable { respond(std::move(reply)); });
    };
    if (!dispatch_(std::move(call)))
        respond(error_reply(commands::not_found_text(name)));
}

void Router::start_serving() {
    // Set before the queue is drained, so a call that arrives during a dispatch goes straight
    // through instead of joining the queue. Each entry is taken out before its dispatch, so a
    // nested change to the queue cannot touch it.
    serving_ = true;
    while (!waiting_.empty()) {
        Waiting call = std::move(waiting_.front());
        waiting_.pop_front();
        to_dispatcher(std::move(call.name), std::move(call.args), std::move(call.respond));
    }
}

}  // namespace shell
