#pragma once

#include <functional>
#include <future>

namespace shell {

// Marks the calling thread as the one that runs GTK; call once at start-up.
void init_main_thread();
[[nodiscard]] bool on_main_thread();

// Queues a job for the main loop; callable from any thread.
void post_to_main(std::function<void()> job);

// Runs a job on the main thread and waits for its result; at once when already there.
template <typename T>
[[nodiscard]] T run_on_main(std::function<T()> job) {
    if (on_main_thread())
        return job();
    auto done = std::make_shared<std::promise<T>>();
    auto result = done->get_future();
    post_to_main([done, job = std::move(job)] { done->set_value(job()); });
    return result.get();
}

}  // namespace shell
