#pragma once

#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tv_app/commands/dispatch.hpp"
#include "tv_core/json_text.hpp"

namespace shell {

// Answers one call; always called on the main thread.
using Respond = std::function<void(commands::Reply)>;

// One of the shell's own services, reached as "plugin:NAME|COMMAND" once the
// capability allows the command.
class Service {
  public:
    virtual ~Service() = default;
    [[nodiscard]] virtual std::string_view name() const = 0;
    // False, without answering, for a command this service does not serve.
    [[nodiscard]] virtual bool serve(std::string_view command, const nlohmann::json& args,
                                     Respond respond) = 0;
};

// A file name on Linux may be any bytes, not only UTF-8; such a name reaches
// the page with U+FFFD in place of the bad bytes instead of ending the program.
[[nodiscard]] inline commands::Reply ok_reply(const nlohmann::json& value) {
    return {true, tv_core::json::to_text_replacing(value)};
}
[[nodiscard]] inline commands::Reply error_reply(std::string text) {
    return {false, std::move(text)};
}

}  // namespace shell
