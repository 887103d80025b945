/*
 * Passes a reported text to whoever waits for it, matched by id through a registry of promises
 * under one mutex. The waiter must register first: a report for an id not yet there is dropped.
 */
#include "tv_app/devbridge/dev_report.hpp"

#include <mutex>
#include <unordered_map>

namespace devbridge {

namespace {

struct Waiters {
    std::mutex mutex;
    std::unordered_map<std::uint64_t, std::promise<std::string>> senders;
};

Waiters& waiters() {
    static Waiters registry;
    return registry;
}

}  // namespace

void dev_report(std::uint64_t id, std::string value) {
    auto& registry = waiters();
    std::lock_guard lock(registry.mutex);
    auto it = registry.senders.find(id);
    if (it == registry.senders.end())
        return;
    // A receiver that has gone away just drops the value.
    it->second.set_value(std::move(value));
    // Erased, so a second report under this id finds no waiter instead of setting one promise
    // twice.
    registry.senders.erase(it);
}

std::future<std::string> wait_for_report(std::uint64_t id) {
    auto& registry = waiters();
    std::lock_guard lock(registry.mutex);
    std::promise<std::string> sender;
    auto receiver = sender.get_future();
    // Replacing an earlier waiter destroys its promise, so its future ends with a broken_promise
    // error.
    registry.senders.insert_or_assign(id, std::move(sender));
    return receiver;
}

namespace {
using namespace commands;

constexpr CommandRow COMMANDS[] = {
    {"dev_report", Runs::calling, handler<dev_report, arg::u64<"id">, arg::string<"value">>},
};
}  // namespace

std::span<const CommandRow> command_table() {
    return COMMANDS;
}

}  // namespace devbridge
