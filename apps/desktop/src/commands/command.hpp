#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tv_app/app_error.hpp"
#include "tv_app/app_handle.hpp"
#include "tv_app/commands/dispatch.hpp"
#include "tv_core/json_fields.hpp"
#include "tv_core/json_text.hpp"
#include "tv_core/try.hpp"

namespace state {
struct AppState;
}

// How a module adds its commands: a literal table of rows, each binding a
// handler to the readers of its arguments in the order they are read, and one
// line for the table in the central list (commands/table.cpp).
//
//   std::expected<nlohmann::json, AppError> get_customer(
//       state::AppState& state, std::int64_t business_id, std::int64_t id);
//
//   constexpr CommandRow COMMANDS[] = {
//       {"get_customer", Runs::reading,
//        handler<get_customer, arg::state, arg::i64<"business_id">, arg::i64<"id">>,
//        "CustomerDetail"},
//       {"save_document", Runs::calling,
//        handler<save_document, arg::state, arg::i64<"business_id">, arg::opt_i64<"id">,
//                arg::record<"input", &tv_core::DocumentInput::from_value>>},
//       {"list_taxes", Runs::reading,
//        store<tv_db::tax_rates::list, arg::i64<"business_id">,
//              arg::bool_or<"include_archived", false>>,
//        "TaxRateRow[]"},
//   };
//
// `arg::state` and `arg::app` reach the handler as `state::AppState&` and
// `AppHandle&` (or their shared pointers); a handler returns std::expected<R, AppError> (or a plain
// value when it cannot fail), and R is written as the reply's JSON. An R of
// tv_core::json::Written is JSON text already, and the reply is that text.
// A command that only hands its arguments to a store function has no function
// of its own: its row binds the store function (`store`, below).
namespace commands {

// One call as a handler sees it.
struct Invocation {
    std::string_view command;
    const Payload& payload;
    const std::shared_ptr<AppHandle>& app;
    // The call's reply, for a handler that answers later from another thread:
    // it takes the function (leaving none) and the reply it returns is not sent.
    ReplyFn* later = nullptr;
    // The call's own payload, which such a handler may move along to read it there.
    Payload* own_payload = nullptr;
};

// A refused call: the plain text the page shows. Converts from AppError so that
// TV_TRY passes a handler's failure on as its display text.
struct Rejection {
    std::string text;

    Rejection(std::string t) : text(std::move(t)) {}
    Rejection(const AppError& error) : text(error.display()) {}
};

template <typename T>
using Arg = std::expected<T, Rejection>;

// The display text of the error as the JSON string the page is rejected with.
[[nodiscard]] nlohmann::json error_reply(AppError error);

// Argument readers. Each reads the payload member named by `key` and refuses
// it with "invalid args `{key}` for command `{command}`: {detail}".
[[nodiscard]] Arg<std::shared_ptr<state::AppState>> state_arg(const Invocation& in);
[[nodiscard]] Arg<std::shared_ptr<AppHandle>> app_arg(const Invocation& in);
[[nodiscard]] Arg<std::int64_t> i64_arg(const Invocation& in, std::string_view key);
[[nodiscard]] Arg<std::uint64_t> u64_arg(const Invocation& in, std::string_view key);
[[nodiscard]] Arg<std::string> string_arg(const Invocation& in, std::string_view key);
[[nodiscard]] Arg<bool> bool_arg(const Invocation& in, std::string_view key);
[[nodiscard]] Arg<std::optional<std::int64_t>> opt_i64_arg(const Invocation& in,
                                                           std::string_view key);
[[nodiscard]] Arg<std::optional<std::string>> opt_string_arg(const Invocation& in,
                                                             std::string_view key);
[[nodiscard]] Arg<std::optional<bool>> opt_bool_arg(const Invocation& in, std::string_view key);
// Any JSON value, null included, taken unchanged; only a missing key is refused.
[[nodiscard]] Arg<nlohmann::json> json_value_arg(const Invocation& in, std::string_view key);

// The argument's JSON value for a record reader: refused when the key is
// missing or the payload is bytes.
[[nodiscard]] Arg<std::reference_wrapper<const nlohmann::json>> record_value(const Invocation& in,
                                                                             std::string_view key);
// Wraps a record reader's (or the JSON reader's) message into the argument refusal.
[[nodiscard]] Rejection invalid_arg(const Invocation& in, std::string_view key,
                                    std::string_view detail);

namespace detail {
template <typename E>
std::string message_of(const E& error) {
    if constexpr (std::is_convertible_v<const E&, std::string>)
        return std::string(error);
    else if constexpr (requires { error.text(); })
        return std::string(error.text());
    else
        return std::string(error.what());
}
}  // namespace detail

// A record argument read by its reader (a JSON value → std::expected<T, E>).
template <typename Reader>
[[nodiscard]] auto record_arg(const Invocation& in, std::string_view key, Reader&& read)
    -> Arg<typename std::invoke_result_t<Reader, const nlohmann::json&>::value_type> {
    auto value = TV_TRY(record_value(in, key));
    auto record = read(value.get());
    if (!record)
        return std::unexpected(invalid_arg(in, key, detail::message_of(record.error())));
    return std::move(*record);
}

// A key as a template argument, so a table row can name its arguments.
template <std::size_t N>
struct Key {
    char text[N]{};
    constexpr Key(const char (&s)[N]) { std::copy_n(s, N, text); }
    [[nodiscard]] constexpr std::string_view view() const { return {text, N - 1}; }
};

// What the page must send for one argument: its key, whether it may be left
// out (or null), and its type in the page's terms. The page's command map is
// written from these, so the table stays the one declaration of each call.
// `records`, for a record, adds the interfaces of the records its type names,
// so that the map declares each record it uses.
struct ArgInfo {
    std::string_view key;
    bool optional = false;
    std::string (*type)() = nullptr;
    void (*records)(tv_core::json::PageInterfaces&) = nullptr;
};

namespace detail {
template <typename T>
inline constexpr bool is_page_record_v = tv_core::json::has_fields<T>;
template <typename T>
inline constexpr bool is_page_record_v<std::optional<T>> = is_page_record_v<T>;
template <typename T>
inline constexpr bool is_page_record_v<std::vector<T>> = is_page_record_v<T>;

// A record argument is typed in the page by its field list (a list of records
// by theirs), when it has one.
template <auto Reader>
constexpr ArgInfo record_info(std::string_view key) {
    using R = typename std::invoke_result_t<decltype(Reader), const nlohmann::json&>::value_type;
    if constexpr (is_page_record_v<R>)
        return {key, false, &tv_core::json::page_type<R>, &tv_core::json::add_page_interfaces<R>};
    else
        return {key, false, &tv_core::json::page_type<nlohmann::json>};
}
}  // namespace detail

// Argument specifications for `handler`, one per reader. Each that the page
// sends describes itself in `info`; state and host come from the program.
namespace arg {
struct state {
    static auto read(const Invocation& in) { return state_arg(in); }
};
struct app {
    static auto read(const Invocation& in) { return app_arg(in); }
};
template <Key K>
struct i64 {
    static constexpr ArgInfo info{K.view(), false, &tv_core::json::page_type<std::int64_t>};
    static auto read(const Invocation& in) { return i64_arg(in, K.view()); }
};
template <Key K>
struct u64 {
    static constexpr ArgInfo info{K.view(), false, &tv_core::json::page_type<std::uint64_t>};
    static auto read(const Invocation& in) { return u64_arg(in, K.view()); }
};
template <Key K>
struct string {
    static constexpr ArgInfo info{K.view(), false, &tv_core::json::page_type<std::string>};
    static auto read(const Invocation& in) { return string_arg(in, K.view()); }
};
template <Key K>
struct boolean {
    static constexpr ArgInfo info{K.view(), false, &tv_core::json::page_type<bool>};
    static auto read(const Invocation& in) { return bool_arg(in, K.view()); }
};
template <Key K>
struct opt_i64 {
    static constexpr ArgInfo info{K.view(), true, &tv_core::json::page_type<std::int64_t>};
    static auto read(const Invocation& in) { return opt_i64_arg(in, K.view()); }
};
template <Key K>
struct opt_string {
    static constexpr ArgInfo info{K.view(), true, &tv_core::json::page_type<std::string>};
    static auto read(const Invocation& in) { return opt_string_arg(in, K.view()); }
};
template <Key K>
struct opt_bool {
    static constexpr ArgInfo info{K.view(), true, &tv_core::json::page_type<bool>};
    static auto read(const Invocation& in) { return opt_bool_arg(in, K.view()); }
};
// A boolean the page may leave out or send as null, read as `Default` then.
template <Key K, bool Default>
struct bool_or {
    static constexpr ArgInfo info{K.view(), true, &tv_core::json::page_type<bool>};
    static Arg<bool> read(const Invocation& in) {
        return TV_TRY(opt_bool_arg(in, K.view())).value_or(Default);
    }
};
template <Key K>
struct json_value {
    static constexpr ArgInfo info{K.view(), false, &tv_core::json::page_type<nlohmann::json>};
    static auto read(const Invocation& in) { return json_value_arg(in, K.view()); }
};
// Reader: a function from the argument's JSON value to std::expected<Record, E>.
template <Key K, auto Reader>
struct record {
    static constexpr ArgInfo info = detail::record_info<Reader>(K.view());
    static auto read(const Invocation& in) { return record_arg(in, K.view(), Reader); }
};
}  // namespace arg

// The JSON text of a handler's result; a result that cannot be written as
// JSON refuses the call with the writer's message.
[[nodiscard]] Reply result_reply(const nlohmann::json& result);
// For a result whose object members keep their declared order.
[[nodiscard]] Reply result_reply(const nlohmann::ordered_json& result);

namespace detail {
template <typename Spec>
using spec_value_t = typename decltype(Spec::read(std::declval<const Invocation&>()))::value_type;

// State and host reach the handler as a reference, or as the shared pointer
// for a handler that keeps a copy; the call keeps them alive meanwhile.
template <typename T>
struct Shared {
    const std::shared_ptr<T>& ptr;
    operator T&() const { return *ptr; }
    operator const std::shared_ptr<T>&() const { return ptr; }
};

template <typename T>
decltype(auto) pass(T& value) {
    if constexpr (std::is_same_v<T, std::shared_ptr<state::AppState>> ||
                  std::is_same_v<T, std::shared_ptr<AppHandle>>)
        return Shared<typename T::element_type>{value};
    else
        return std::move(value);
}

template <typename T>
inline constexpr bool is_expected_v = false;
template <typename T, typename E>
inline constexpr bool is_expected_v<std::expected<T, E>> = true;

template <typename T>
nlohmann::json to_json(T&& value) {
    using V = std::decay_t<T>;
    if constexpr (requires {
                      typename V::value_type;
                      value.has_value();
                      *value;
                  } &&
                  !std::is_same_v<V, nlohmann::json> && !std::is_same_v<V, std::string>) {
        return value ? to_json(*value) : nlohmann::json(nullptr);
    } else {
        return nlohmann::json(std::forward<T>(value));
    }
}

// A record with a field list is written as a generic map: keys in byte order.
template <typename T>
Reply value_reply(T&& value) {
    if constexpr (tv_core::json::has_fields<std::decay_t<T>>)
        return result_reply(tv_core::json::fields_to_sorted_json(value));
    else if constexpr (std::is_same_v<std::decay_t<T>, tv_core::json::Written>)
        return Reply{true, std::move(value.text)};
    else if constexpr (std::is_same_v<std::decay_t<T>, nlohmann::ordered_json>)
        return result_reply(value);
    else
        return result_reply(to_json(std::forward<T>(value)));
}

template <typename R>
Reply finish(R&& result) {
    using V = std::decay_t<R>;
    if constexpr (is_expected_v<V>) {
        if (!result)
            return Reply{false, result.error().display()};
        if constexpr (std::is_void_v<typename V::value_type>)
            return result_reply(nlohmann::json());
        else
            return value_reply(std::move(*result));
    } else {
        return value_reply(std::forward<R>(result));
    }
}

// Reads the arguments in order; the first that fails ends the reading.
template <typename... Specs>
std::expected<std::tuple<spec_value_t<Specs>...>, Rejection> read_all(const Invocation& in) {
    std::tuple<std::optional<spec_value_t<Specs>>...> slots;
    std::optional<Rejection> failure;
    auto read_one = [&]<typename Spec>(std::optional<spec_value_t<Spec>>& slot) {
        auto value = Spec::read(in);
        if (!value) {
            failure.emplace(std::move(value).error());
            return false;
        }
        slot.emplace(std::move(*value));
        return true;
    };
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        static_cast<void>((read_one.template operator()<Specs>(std::get<I>(slots)) && ...));
    }
    (std::index_sequence_for<Specs...>{});
    if (failure)
        return std::unexpected(std::move(*failure));
    return std::apply([](auto&... slot) { return std::tuple{std::move(*slot)...}; }, slots);
}

// The reading and the call behind `handler<Fn, Specs...>`.
template <auto Fn, typename... Specs>
Reply run_handler(const Invocation& in) {
    auto args = read_all<Specs...>(in);
    if (!args)
        return Reply{false, std::move(args.error().text)};
    return std::apply(
        [](auto&... a) {
            if constexpr (std::is_void_v<decltype(Fn(pass(a)...))>) {
                Fn(pass(a)...);
                return result_reply(nlohmann::json());
            } else {
                return finish(Fn(pass(a)...));
            }
        },
        *args);
}

template <typename Spec>
concept sent_by_page = requires {
    Spec::info;
};

template <typename... Specs>
constexpr auto page_args() {
    constexpr std::size_t count = (std::size_t{0} + ... + (sent_by_page<Specs> ? 1 : 0));
    std::array<ArgInfo, count> infos{};
    // A command without arguments expands the fold to nothing.
    [[maybe_unused]] std::size_t at = 0;
    [[maybe_unused]] auto add = [&]<typename Spec>() {
        if constexpr (sent_by_page<Spec>)
            infos[at++] = Spec::info;
    };
    (add.template operator()<Specs>(), ...);
    return infos;
}

template <typename... Specs>
inline constexpr auto page_args_v = page_args<Specs...>();

template <typename T>
struct success {
    using type = T;
};
template <typename T, typename E>
struct success<std::expected<T, E>> {
    using type = T;
};

template <auto Fn, typename... Specs>
using reply_t = typename success<
    std::decay_t<decltype(Fn(pass(std::declval<spec_value_t<Specs>&>())...))>>::type;

// Whether the page's name for a reply of type T says what it holds: a record
// with a field list, a number, a flag, a text, or a list of them. Plain JSON
// says nothing, and the row or the page names it.
template <typename T>
inline constexpr bool names_itself_v =
    tv_core::json::has_fields<T> || std::is_arithmetic_v<T> || std::is_same_v<T, std::string> ||
    std::is_same_v<T, tv_core::Decimal>;
template <typename T>
inline constexpr bool names_itself_v<std::optional<T>> = names_itself_v<T>;
template <typename T>
inline constexpr bool names_itself_v<std::vector<T>> = names_itself_v<T>;

// The page's type of the reply: null for a handler that returns nothing, else
// the type's own when it names itself; empty for replies written as plain JSON.
template <auto Fn, typename... Specs>
std::string reply_page_type() {
    using T = reply_t<Fn, Specs...>;
    if constexpr (std::is_void_v<T>)
        return "null";
    else if constexpr (names_itself_v<T>)
        return tv_core::json::page_type<T>();
    else
        return {};
}

template <auto Fn, typename... Specs>
void reply_records(tv_core::json::PageInterfaces& out) {
    using T = reply_t<Fn, Specs...>;
    if constexpr (is_page_record_v<T>)
        tv_core::json::add_page_interfaces<T>(out);
}
}  // namespace detail

// A command handler and what the page sends it, in the order it is read.
struct Handler {
    using Run = Reply (*)(const Invocation&);
    Run run;
    std::span<const ArgInfo> args;
    std::string (*reply)() = nullptr;
    void (*reply_records)(tv_core::json::PageInterfaces&) = nullptr;

    Reply operator()(const Invocation& in) const { return run(in); }
    constexpr operator Run() const { return run; }
};

// Reads the arguments through the readers of `Specs`, calls `Fn` with them and
// writes its result (std::expected<R, AppError>, or a plain value for a
// command that cannot fail) as the reply.
template <auto Fn, typename... Specs>
inline constexpr Handler handler{&detail::run_handler<Fn, Specs...>, detail::page_args_v<Specs...>,
                                 &detail::reply_page_type<Fn, Specs...>,
                                 &detail::reply_records<Fn, Specs...>};

namespace detail {
// A command that only hands its arguments to a store function: the store runs
// under the connection's lock and its DbError becomes the AppError a command
// function's TV_TRY would make. `State` is the program's state, named by the
// row's table, where it is a complete type.
template <auto StoreFn, typename State, typename... Args>
auto through_store(State& state, Args... args)
    -> std::expected<typename decltype(state.db.run(StoreFn, args...))::value_type, AppError> {
    auto result = state.db.run(StoreFn, args...);
    if (!result)
        return std::unexpected(AppError(std::move(result).error()));
    if constexpr (std::is_void_v<typename decltype(result)::value_type>)
        return {};
    else
        return std::move(*result);
}
}  // namespace detail

// A row for a command that only passes its arguments on to a store function
// (Connection& first, then the arguments in the order read):
//   {"get_business", Runs::reading, store<tv_db::businesses::get, arg::i64<"business_id">>},
template <auto StoreFn, typename... Specs>
inline constexpr Handler store =
    handler<detail::through_store<StoreFn, state::AppState, detail::spec_value_t<Specs>...>,
            arg::state, Specs...>;

// Where a command runs: on the one calling worker, in the task pool, or, for
// what waits on a mail server, apart from both: the sends in sending_pool, and
// each connection test on a thread of its own, which never waits behind them.
// `reading` runs on the calling worker too, for a command that changes
// nothing stored: while a write runs apart from the worker (write_apart.hpp),
// it is answered from the books as last committed instead of waiting for it.
enum class Runs { calling, reading, task, sending, testing };

// One row of a module's command table. `reply` names the page's type of a
// reply written as plain JSON rows (tv_db/read_rows.hpp), "DocumentView" or
// "ItemRow[]"; a reply that is a record with a field list names its own.
struct CommandRow {
    std::string_view name;
    Runs runs;
    Handler run;
    std::string_view reply = {};
};

}  // namespace commands
