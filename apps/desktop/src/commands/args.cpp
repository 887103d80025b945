/*
 * Reads the arguments of a command out of its payload and writes results back as replies. The
 * public readers are thin: each pairs a key with a reader from tv_core and goes through
 * required_value or optional_value, which find the member and wrap a refusal in the common
 * "invalid args" text. Nothing here throws a refusal; it travels as the error of an Arg, and
 * TV_TRY hands it up unchanged.
 */
#include <limits>
#include <variant>

#include <fmt/format.h>

#include "tv_app/commands/command.hpp"
#include "tv_app/state.hpp"
#include "tv_core/json_reader.hpp"
#include "tv_core/json_text.hpp"

namespace commands {

using nlohmann::json;
namespace reader = tv_core::json;

namespace {

// The member named by `key`, or null when the payload has none. A payload that
// is not an object has no members.
Arg<const json*> member(const Invocation& in, std::string_view key) {
    // A bytes payload has no keys, so even an optional argument is refused here instead of
    // counting as absent.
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
    // The pointer leads into the payload itself, so it is valid only as long as the payload lives
    // unchanged. A null pointer means no such key, while a key sent as JSON null gives a pointer
    // to that null.
    return it == value.end() ? nullptr : &*it;
}

Arg<const json*> required(const Invocation& in, std::string_view key) {
    const json* value = TV_TRY(member(in, key));
    // Only a missing key is refused here; a JSON null passes and is left to the value reader.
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

// Runs one of the JSON reader's value readers and wraps its refusal.
template <typename Read>
auto read_with(const Invocation& in, std::string_view key, const json& value, Read read)
    -> Arg<typename decltype(read(value))::value_type> {
    // The return type is taken from the reader's own std::expected, so a reader of std::int64_t
    // gives an Arg of std::int64_t.
    auto result = read(value);
    if (!result)
        return std::unexpected(invalid_arg(in, key, result.error().message));
    return std::move(*result);
}

template <typename Read>
auto required_value(const Invocation& in, std::string_view key, Read read)
    -> Arg<typename decltype(read(std::declval<const json&>()))::value_type> {
    const json* value = TV_TRY(required(in, key));
    return read_with(in, key, *value, read);
}

template <typename Read>
auto optional_value(const Invocation& in, std::string_view key, Read read)
    -> Arg<std::optional<typename decltype(read(std::declval<const json&>()))::value_type>> {
    // Absence is settled before the reader runs. A value of the wrong type is therefore still a
    // refusal and never turns into an empty optional.
    const json* value = TV_TRY(optional(in, key));
    if (value == nullptr)
        return std::nullopt;
    return TV_TRY(read_with(in, key, *value, read));
}

}  // namespace

Rejection invalid_arg(const Invocation& in, std::string_view key, std::string_view detail) {
    // For key "id", command "get_customer" and detail "x" this gives: invalid args `id` for
    // command `get_customer`: x.
    return fmt::format("invalid args `{}` for command `{}`: {}", key, in.command, detail);
}

nlohmann::json error_reply(AppError error) {
    // Parentheses make a JSON string of the text; braces could make an array with one element.
    return json(error.display());
}

Arg<std::shared_ptr<state::AppState>> state_arg(const Invocation& in) {
    // A call without a host and a host whose state is not yet registered end in the same refusal.
    // The shared pointer returned keeps the state alive while the caller holds it.
    std::shared_ptr<state::AppState> state = in.app ? in.app->app_state() : nullptr;
    if (!state)
        return std::unexpected(
            fmt::format("state not managed for field `state` on command `{}`. You must call "
                        "`.manage()` before using this command",
                        in.command));
    return state;
}

Arg<std::shared_ptr<AppHandle>> app_arg(const Invocation& in) {
    // Checked here because the handler later receives the host as a reference made from this
    // pointer.
    if (!in.app)
        return std::unexpected(fmt::format(
            "command {} needs the application handle, but the call has none", in.command));
    return in.app;
}

Arg<std::int64_t> i64_arg(const Invocation& in, std::string_view key) {
    return required_value(in, key, reader::read_i64);
}

Arg<std::uint64_t> u64_arg(const Invocation& in, std::string_view key) {
    return required_value(in, key, reader::read_u64);
}

Arg<std::string> string_arg(const Invocation& in, std::string_view key) {
    return required_value(in, key, reader::read_string);
}

Arg<bool> bool_arg(const Invocation& in, std::string_view key) {
    return required_value(in, key, reader::read_bool);
}

Arg<std::optional<std::int64_t>> opt_i64_arg(const Invocation& in, std::string_view key) {
    return optional_value(in, key, reader::read_i64);
}

Arg<std::optional<std::string>> opt_string_arg(const Invocation& in, std::string_view key) {
    return optional_value(in, key, reader::read_string);
}

Arg<std::optional<bool>> opt_bool_arg(const Invocation& in, std::string_view key) {
    return optional_value(in, key, reader::read_bool);
}

Arg<nlohmann::json> json_value_arg(const Invocation& in, std::string_view key) {
    return required_value(in, key, reader::read_any);
}

Arg<std::reference_wrapper<const nlohmann::json>> record_value(const Invocation& in,
                                                               std::string_view key) {
    const json* value = TV_TRY(required(in, key));
    // Hands out a reference and not a copy, so a large record is read in place; it must not
    // outlive the payload.
    return std::cref(*value);
}

namespace {
// One body for both JSON types, whose difference is the order of object members. If the value
// cannot be written as text, the reply becomes a failure carrying the writer's message.
template <typename Json>
Reply text_reply(const Json& result) {
    auto text = tv_core::json::to_text(result);
    if (!text)
        return Reply{false, std::move(text).error().message};
    return Reply{true, std::move(*text)};
}
}  // namespace

Reply result_reply(const nlohmann::json& result) {
    return text_reply(result);
}

Reply result_reply(const nlohmann::ordered_json& result) {
    return text_reply(result);
}

}  // namespace commands
