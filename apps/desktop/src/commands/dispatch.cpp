#include "commands/dispatch.hpp"

#include "commands/table.hpp"
#include "commands/workers.hpp"

namespace commands {

bool dispatch(Call call) {
    const CommandRow* row = find_command(call.name);
    if (row == nullptr)
        return false;
    // Argument failures of a task command are replied from the task as well.
    WorkQueue& queue = row->runs == Runs::task ? task_pool() : calling_worker();
    queue.post([row, call = std::move(call)]() mutable {
        Reply reply = row->run(Invocation{call.name, call.payload, call.app});
        // The caller may go on (and exit) once replied: nothing of the call
        // outlives the reply on this thread.
        auto send = std::move(call.reply);
        call = Call{};
        if (send)
            send(std::move(reply));
    });
    return true;
}

}  // namespace commands
