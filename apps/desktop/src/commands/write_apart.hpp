#pragma once

#include <functional>

#include "tv_app/commands/command.hpp"
#include "tv_app/state.hpp"
#include "tv_db/shared_connection.hpp"

// A write that holds the connection for long (the import of a whole file)
// runs apart from the calling worker, which keeps answering the commands that
// only read meanwhile.
namespace commands {

// Runs the call through `run` (its arguments read, its work done, which holds
// `db` throughout) on a thread of its own that replies, when the call can be
// answered later and a read-only connection of the database file opens;
// otherwise here, as any command. Until it has replied, the calling worker
// answers each reading command from that connection in one read transaction:
// the books as last committed, so none of the write's rows before its commit
// and all of them after. Every other command of the worker waits for the
// reply, so what writes keeps the order it was sent in.
[[nodiscard]] Reply write_apart(const Invocation& in, const tv_db::SharedConnection& db,
                                Handler::Run run);

// For the calling worker: runs a reading command's `answer`, from the
// read-only connection while a write runs apart.
void answer_reading(std::move_only_function<void()> answer);

// For the calling worker, before any other command: waits until no write runs apart.
void wait_for_writes_apart();

namespace detail {
template <const Handler& H>
Reply run_apart(const Invocation& in) {
    auto state = state_arg(in);
    if (!state)
        return Reply{false, std::move(state.error().text)};
    return write_apart(in, (*state)->db, H.run);
}
}  // namespace detail

// The row handler `H` (which takes the state first) run as a write apart on
// the state's connection; what the page sends and gets stays H's.
template <const Handler& H>
inline constexpr Handler written_apart = [] {
    Handler row = H;
    row.run = &detail::run_apart<H>;
    return row;
}();

}  // namespace commands
