#include "tv_app/scheduler/scheduler.hpp"

#include <condition_variable>
#include <cstdio>
#include <exception>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tv_app/scheduler/backup_step.hpp"
#include "tv_app/services/recurring.hpp"

namespace scheduler {

namespace {

struct Loop {
    std::mutex mutex;
    std::condition_variable woken;
    bool stopping = false;
    std::thread thread;
    std::future<void> ended;
};

Loop& loop() {
    // Never destroyed: the thread may outlive every other object at exit.
    static auto* running = new Loop;
    return *running;
}

void print_recurring_failure(const std::string& failure) {
    std::fprintf(stderr, "recurring job failed: %s\n", failure.c_str());
    std::fflush(stderr);
}

// The issuing of the cycle's run; none when it failed, which is printed.
std::optional<std::vector<services::GeneratedRun>> issue_step(AppHandle& app) {
    // A run that throws is reported as one that failed: the backup step after
    // it and the later cycles still run.
    try {
        auto issued = services::issue_due_recurring(app);
        if (issued)
            return std::move(*issued);
        print_recurring_failure(issued.error().display());
    } catch (const std::exception& e) {
        print_recurring_failure(e.what());
    }
    return std::nullopt;
}

void send_step(AppHandle& app, const std::vector<services::GeneratedRun>& issued) {
    try {
        services::send_issued(app, issued);
    } catch (const std::exception& e) {
        print_recurring_failure(e.what());
    }
}

}  // namespace

bool wait_monotonic(Duration duration) {
    // Timed waits on a condition variable measure on the steady clock.
    Loop& l = loop();
    std::unique_lock lock(l.mutex);
    return !l.woken.wait_for(lock, duration, [&l] { return l.stopping; });
}

void run_cycles(AppHandle& app, const Pause& pause) {
    if (!pause(FIRST_CYCLE_AFTER))
        return;
    do {
        // The backup comes between the issuing and the e-mails: a server that
        // holds every send to its limit never holds the backup.
        const auto issued = issue_step(app);
        backup_if_due(app);
        if (issued)
            send_step(app, *issued);
    } while (pause(BETWEEN_CYCLES));
}

void scheduler_loop(std::shared_ptr<AppHandle> app) {
    run_cycles(*app, wait_monotonic);
}

void start(std::shared_ptr<AppHandle> app) {
    // Its own thread rather than a pool worker, which it would hold for ever.
    Loop& l = loop();
    std::lock_guard lock(l.mutex);
    if (l.thread.joinable() || l.stopping)
        return;
    std::packaged_task<void()> task([app = std::move(app)] { scheduler_loop(app); });
    l.ended = task.get_future();
    l.thread = std::thread(std::move(task));
}

void stop() {
    Loop& l = loop();
    {
        std::lock_guard lock(l.mutex);
        l.stopping = true;
    }
    l.woken.notify_all();
    if (!l.thread.joinable())
        return;
    // A cycle in the middle of its e-mails may take a while; the process does
    // not wait for ever.
    if (l.ended.wait_for(STOP_WAIT) == std::future_status::ready)
        l.thread.join();
}

}  // namespace scheduler
