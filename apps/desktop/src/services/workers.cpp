#include "tv_app/services/workers.hpp"

#include <algorithm>

namespace services {

WorkQueue::WorkQueue(std::size_t threads) {
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i)
        threads_.emplace_back([this] { serve(); });
}

WorkQueue::~WorkQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    threads_.clear();  // joins
}

void WorkQueue::post(Job job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void WorkQueue::serve() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

// The queues live for the whole process and are never destroyed: a task still
// running at exit simply ends with the process instead of holding up its exit.
WorkQueue& calling_worker() {
    static auto* worker = new WorkQueue(1);
    return *worker;
}

WorkQueue& task_pool() {
    static auto* pool =
        new WorkQueue(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 4));
    return *pool;
}

WorkQueue& sending_pool() {
    static auto* pool = new WorkQueue(4);
    return *pool;
}

void run_on_own_thread(Job job) {
    std::thread(std::move(job)).detach();
}

WorkQueue& blocking_pool() {
    static auto* pool =
        new WorkQueue(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 4));
    return *pool;
}

}  // namespace services
