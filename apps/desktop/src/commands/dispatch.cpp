#include "tv_app/commands/dispatch.hpp"

#include <exception>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "tv_app/commands/table.hpp"
#include "tv_app/commands/write_apart.hpp"
#include "tv_app/services/workers.hpp"

namespace commands {

namespace {

// Handlers return their failures as values; this only keeps a stray exception
// from ending the worker (and the process) without the call being answered.
Reply run_guarded(const CommandRow& row, Call& call) {
    try {
        return row.run(Invocation{call.name, call.payload, call.app, &call.reply, &call.payload});
    } catch (const std::exception& e) {
        return Reply{false, e.what()};
    }
}

void answer(const CommandRow& row, Call call) {
    Reply reply = run_guarded(row, call);
    // The caller may go on (and exit) once replied: nothing of the call
    // outlives the reply on this thread.
    auto send = std::move(call.reply);
    call = Call{};
    if (send)
        send(std::move(reply));
}

}  // namespace

std::string not_found_text(std::string_view name) {
    return fmt::format("Command {} not found", name);
}

bool dispatch(Call call) {
    const CommandRow* row = find_command(call.name);
    if (row == nullptr)
        return false;
    if (row->runs == Runs::testing) {
        auto held = std::make_shared<Call>(std::move(call));
        try {
            services::run_on_own_thread([row, held]() mutable {
                Call call = std::move(*held);
                held.reset();
                answer(*row, std::move(call));
            });
        } catch (const std::system_error& e) {
            if (held->reply)
                held->reply(Reply{false, fmt::format("The test could not start: {}", e.what())});
        }
        return true;
    }
    // Argument failures of a task command are replied from the task as well.
    if (row->runs == Runs::task || row->runs == Runs::sending) {
        services::WorkQueue& queue =
            row->runs == Runs::task ? services::task_pool() : services::sending_pool();
        queue.post([row, call = std::move(call)]() mutable { answer(*row, std::move(call)); });
        return true;
    }
    services::calling_worker().post([row, call = std::move(call)]() mutable {
        if (row->runs == Runs::reading) {
            answer_reading([row, &call] { answer(*row, std::move(call)); });
            return;
        }
        wait_for_writes_apart();
        answer(*row, std::move(call));
    });
    return true;
}

}  // namespace commands
