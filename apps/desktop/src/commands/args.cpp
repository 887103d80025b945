#include <limits>
#include <variant>

#include <fmt/format.h>

#include "commands/command.hpp"
#include "commands/json_describe.hpp"
#include "state.hpp"

namespace commands {

using nlohmann::json;

namespace {

// The member named by `key`, or null when the payload has none. A payload that
// is not an object has no members.
Arg<const json*> member(const Invocation& in, std::string_view key) {
    if (std::holds_alternative<Bytes>(in.payload))
        return std::unexpected(invalid_arg(
            in, key,
            fmt::format(
                "command {} expected a value for key {} but the IPC call used a bytes payload",
                in.command, key)));
    const auto& value = std::get<json>(in.payload);
    if (!value.is_object())
        return nullptr;
    auto it = value.find(std::string(key));
    return it == value.end() ? nullptr : &*it;
}

Arg<const json*> required(const Invocation& in, std::string_view key) {
    const json* value = TV_TRY(member(in, key));
    if (value == nullptr)
        return std::unexpected(invalid_arg(
            in, key, fmt::format("command {} missing required key {}", in.command, key)));
    return value;
}

// Absent (missing or null) gives null, as the optional kinds want.
Arg<const json*> optional(const Invocation& in, std::string_view key) {
    const json* value = TV_TRY(member(in, key));
    if (value == nullptr || value->is_null())
        return nullptr;
    return value;
}

Rejection mismatch(const Invocation& in, std::string_view key, const json& value,
                   std::string_view expected) {
    return invalid_arg(in, key, json_describe::invalid_type(value, expected));
}

Arg<std::int64_t> read_i64(const Invocation& in, std::string_view key, const json& value) {
    if (value.is_number_unsigned()) {
        auto n = value.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::unexpected(
                invalid_arg(in, key, json_describe::invalid_value(value, "i64")));
        return static_cast<std::int64_t>(n);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    return std::unexpected(mismatch(in, key, value, "i64"));
}

Arg<std::string> read_string(const Invocation& in, std::string_view key, const json& value) {
    if (!value.is_string())
        return std::unexpected(mismatch(in, key, value, "a string"));
    return value.get<std::string>();
}

Arg<bool> read_bool(const Invocation& in, std::string_view key, const json& value) {
    if (!value.is_boolean())
        return std::unexpected(mismatch(in, key, value, "a boolean"));
    return value.get<bool>();
}

}  // namespace

Rejection invalid_arg(const Invocation& in, std::string_view key, std::string_view detail) {
    return fmt::format("invalid args `{}` for command `{}`: {}", key, in.command, detail);
}

nlohmann::json error_reply(AppError error) {
    return json(error.display());
}

Arg<std::shared_ptr<state::AppState>> state_arg(const Invocation& in) {
    std::shared_ptr<state::AppState> state = in.app ? in.app->app_state() : nullptr;
    if (!state)
        return std::unexpected(
            fmt::format("state not managed for field `state` on command `{}`. You must call "
                        "`.manage()` before using this command",
                        in.command));
    return state;
}

Arg<std::shared_ptr<AppHandle>> app_arg(const Invocation& in) {
    if (!in.app)
        return std::unexpected(fmt::format(
            "command {} needs the application handle, but the call has none", in.command));
    return in.app;
}

Arg<std::int64_t> i64_arg(const Invocation& in, std::string_view key) {
    const json* value = TV_TRY(required(in, key));
    return read_i64(in, key, *value);
}

Arg<std::uint64_t> u64_arg(const Invocation& in, std::string_view key) {
    const json* value = TV_TRY(required(in, key));
    if (value->is_number_unsigned())
        return value->get<std::uint64_t>();
    if (value->is_number_integer()) {
        auto n = value->get<std::int64_t>();
        if (n < 0)
            return std::unexpected(
                invalid_arg(in, key, json_describe::invalid_value(*value, "u64")));
        return static_cast<std::uint64_t>(n);
    }
    return std::unexpected(mismatch(in, key, *value, "u64"));
}

Arg<std::string> string_arg(const Invocation& in, std::string_view key) {
    const json* value = TV_TRY(required(in, key));
    return read_string(in, key, *value);
}

Arg<bool> bool_arg(const Invocation& in, std::string_view key) {
    const json* value = TV_TRY(required(in, key));
    return read_bool(in, key, *value);
}

Arg<std::optional<std::int64_t>> opt_i64_arg(const Invocation& in, std::string_view key) {
    const json* value = TV_TRY(optional(in, key));
    if (value == nullptr)
        return std::nullopt;
    return TV_TRY(read_i64(in, key, *value));
}

Arg<std::optional<std::string>> opt_string_arg(const Invocation& in, std::string_view key) {
    const json* value = TV_TRY(optional(in, key));
    if (value == nullptr)
        return std::nullopt;
    return TV_TRY(read_string(in, key, *value));
}

Arg<std::optional<bool>> opt_bool_arg(const Invocation& in, std::string_view key) {
    const json* value = TV_TRY(optional(in, key));
    if (value == nullptr)
        return std::nullopt;
    return TV_TRY(read_bool(in, key, *value));
}

namespace core {
Arg<nlohmann::json> json_value_arg(const Invocation& in, std::string_view key) {
    const json* value = TV_TRY(required(in, key));
    return *value;
}
}  // namespace core

Arg<std::reference_wrapper<const nlohmann::json>> record_value(const Invocation& in,
                                                               std::string_view key) {
    const json* value = TV_TRY(required(in, key));
    return std::cref(*value);
}

Reply result_reply(const nlohmann::json& result) {
    try {
        return Reply{true, result.dump()};
    } catch (const json::exception& e) {
        return Reply{false, e.what()};
    }
}

}  // namespace commands
