#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace commands {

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

// The pool of the task commands (rendering, e-mail, the recurring run).
WorkQueue& task_pool();

}  // namespace commands
