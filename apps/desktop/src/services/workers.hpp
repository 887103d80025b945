#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <expected>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace services {

using Job = std::move_only_function<void()>;

// A queue of jobs served by a fixed set of threads, in the order posted.
// With one thread the jobs run strictly one after another.
class WorkQueue {
  public:
    explicit WorkQueue(std::size_t threads);
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    void post(Job job);

  private:
    void serve();  // jobs not yet started when the queue goes are dropped

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::deque<Job> jobs_;
    std::vector<std::jthread> threads_;
};

// The one serial worker of the calling commands.
WorkQueue& calling_worker();

// The pool of the task commands (rendering, the recurring run).
WorkQueue& task_pool();

// The pool of the commands that talk to a mail server (sending, the connection
// test). However long a server keeps them waiting, the task pool stays free
// for previews and recurring runs.
WorkQueue& sending_pool();

// Starts `job` on a thread of its own, which ends with it: a mail connection
// test never waits behind another test or a send, however many a silent
// server holds (each ends by the mail library's progress limit). Throws
// std::system_error when no thread can be started.
void run_on_own_thread(Job job);

// The pool for blocking work that a task hands off and waits for (drawing
// preview pages). Separate from the task pool, so that tasks waiting here can
// never hold every thread a queued job needs.
WorkQueue& blocking_pool();

// Runs `job` on the blocking pool and waits for its result. A job that throws
// gives the exception's text instead.
template <typename Fn>
[[nodiscard]] std::expected<std::invoke_result_t<Fn>, std::string> run_blocking(Fn job) {
    using T = std::invoke_result_t<Fn>;
    std::promise<T> done;
    std::future<T> result = done.get_future();
    blocking_pool().post([job = std::move(job), done = std::move(done)]() mutable {
        try {
            done.set_value(job());
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    try {
        return result.get();
    } catch (const std::exception& e) {
        return std::unexpected(std::string(e.what()));
    } catch (...) {
        return std::unexpected(std::string("the job failed"));
    }
}

}  // namespace services
