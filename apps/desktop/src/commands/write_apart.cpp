#include "tv_app/commands/write_apart.hpp"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

#include "tv_app/services/workers.hpp"
#include "tv_db/transaction.hpp"

namespace commands {

namespace {

struct Apart {
    Apart(tv_db::SharedConnection shared, tv_db::Connection conn)
        : db(std::move(shared)), reader(std::move(conn)) {}
    tv_db::SharedConnection db;
    tv_db::Connection reader;
};

// The write running apart; only the calling worker starts one, and only
// after the one before has ended. Lives for the whole process, as the
// worker does: a write still running at exit ends with it.
struct Running {
    std::mutex mutex;
    std::condition_variable ended;
    std::shared_ptr<Apart> apart;
};

Running& running() {
    static auto* r = new Running();
    return *r;
}

void start_apart(std::shared_ptr<Apart> apart) {
    std::lock_guard lock(running().mutex);
    running().apart = std::move(apart);
}

void end_apart() {
    {
        std::lock_guard lock(running().mutex);
        running().apart.reset();
    }
    running().ended.notify_all();
}

// A call taken along to another thread: what its invocation refers to.
struct TakenCall {
    std::string command;
    Payload payload;
    std::shared_ptr<AppHandle> app;
    ReplyFn send;
};

Reply run_guarded(Handler::Run run, const TakenCall& call) {
    try {
        return run(Invocation{call.command, call.payload, call.app});
    } catch (const std::exception& e) {
        return Reply{false, e.what()};
    }
}

}  // namespace

Reply write_apart(const Invocation& in, const tv_db::SharedConnection& db, Handler::Run run) {
    if (in.later == nullptr || !*in.later || db.file_name().empty())
        return run(in);
    auto reader = tv_db::Connection::open_read_only(db.file_name());
    if (!reader)
        return run(in);
    start_apart(std::make_shared<Apart>(db, std::move(*reader)));
    // Its arguments are read there too: a million rows take a second.
    auto call = std::make_shared<TakenCall>();
    call->command = in.command;
    if (in.own_payload != nullptr)
        call->payload = std::move(*in.own_payload);
    else
        call->payload = in.payload;
    call->app = in.app;
    call->send = std::exchange(*in.later, nullptr);
    try {
        services::run_on_own_thread([run, call] {
            call->send(run_guarded(run, *call));
            end_apart();
        });
    } catch (const std::system_error&) {
        // No thread to be had: the write runs here, as any command.
        end_apart();
        *in.later = std::move(call->send);
        return run(Invocation{call->command, call->payload, call->app});
    }
    return Reply{};
}

void answer_reading(std::move_only_function<void()> answer) {
    std::shared_ptr<Apart> apart;
    {
        std::lock_guard lock(running().mutex);
        apart = running().apart;
    }
    if (!apart) {
        answer();
        return;
    }
    // One snapshot for every statement of the command; a failed begin leaves
    // each statement its own.
    auto snapshot = tv_db::Transaction::begin(apart->reader);
    tv_db::SharedConnection::ReadsFrom reads(apart->db, apart->reader);
    answer();
}

void wait_for_writes_apart() {
    std::unique_lock lock(running().mutex);
    running().ended.wait(lock, [] { return running().apart == nullptr; });
}

}  // namespace commands
