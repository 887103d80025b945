#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "tv_app/app_handle.hpp"

namespace commands {

// A call's payload: normally a JSON value (an object of arguments), or raw bytes.
using Bytes = std::vector<std::uint8_t>;
using Payload = std::variant<nlohmann::json, Bytes>;

// The one reply of a call. On success `text` is the JSON text of the result; on
// a rejection it is the plain error text (not JSON-encoded) that the page shows.
struct Reply {
    bool ok = false;
    std::string text;
};
using ReplyFn = std::function<void(Reply)>;

struct Call {
    std::string name;
    Payload payload;
    std::shared_ptr<AppHandle> app;
    ReplyFn reply;
};

// Handles one call. Returns false, without replying, only for a name that is not
// in the command table; the host then rejects with "Command {} not found".
// Otherwise the reply comes exactly once, possibly later and from a worker
// thread: calling and reading commands run one after another on one serial
// worker, task commands on the pool.
[[nodiscard]] bool dispatch(Call call);

// The host's rejection of a call that `dispatch` did not handle.
[[nodiscard]] std::string not_found_text(std::string_view name);

}  // namespace commands
