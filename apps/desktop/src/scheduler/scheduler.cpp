#include "tv_app/scheduler/scheduler.hpp"

#include <cstdio>
#include <exception>
#include <string>
#include <thread>

#include "tv_app/scheduler/backup_step.hpp"
#include "tv_app/scheduler/recurring.hpp"

namespace scheduler {

bool wait_monotonic(Duration duration) {
    // sleep_for measures on the steady clock.
    std::this_thread::sleep_for(duration);
    return true;
}

void recurring_step(AppHandle& app) {
    // A run that throws is reported as one that failed: the backup step after
    // it and the later cycles still run.
    std::string failure;
    try {
        auto run = run_due_recurring(app);
        if (run)
            return;
        failure = run.error().display();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    std::fprintf(stderr, "recurring job failed: %s\n", failure.c_str());
    std::fflush(stderr);
}

void run_cycles(AppHandle& app, const Pause& pause) {
    if (!pause(FIRST_CYCLE_AFTER))
        return;
    do {
        recurring_step(app);
        backup_if_due(app);
    } while (pause(BETWEEN_CYCLES));
}

void scheduler_loop(std::shared_ptr<AppHandle> app) {
    for (;;)
        run_cycles(*app, wait_monotonic);
}

void start(std::shared_ptr<AppHandle> app) {
    // Its own thread rather than a pool worker, which it would hold for ever;
    // detached, so the process's exit never waits for it.
    std::thread(scheduler_loop, std::move(app)).detach();
}

}  // namespace scheduler
