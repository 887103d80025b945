#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "tv_app/app_handle.hpp"

// The program's one background task: until the program closes it issues the
// due recurring invoices and takes the automatic backup on a fixed rhythm, on
// a thread of its own.
namespace scheduler {

using Duration = std::chrono::steady_clock::duration;

inline constexpr Duration FIRST_CYCLE_AFTER = std::chrono::seconds(3);
inline constexpr Duration BETWEEN_CYCLES = std::chrono::seconds(1800);

// A cycle under way when the program closes is waited for this long.
inline constexpr Duration STOP_WAIT = std::chrono::seconds(30);

// Waits the duration; false ends the loop (stop, or a test).
using Pause = std::function<bool(Duration)>;

// Waits on the monotonic clock, so setting the wall clock back never stalls
// the cycles and setting it forward never bunches them. False once stop has
// been called.
bool wait_monotonic(Duration duration);

// Pause FIRST_CYCLE_AFTER, then each cycle's steps and BETWEEN_CYCLES, for as
// long as `pause` says to go on. A cycle is a run over every business (a run
// that fails prints "recurring job failed: {}" on standard error) with the
// backup step between its issuing and its e-mails.
void run_cycles(AppHandle& app, const Pause& pause);

// The loop with real pauses, until stop.
void scheduler_loop(std::shared_ptr<AppHandle> app);

// Starts scheduler_loop on a thread of its own (once per process).
void start(std::shared_ptr<AppHandle> app);

// At exit: ends the pauses and waits for the cycle under way (at most
// STOP_WAIT). Cancelling a running backup is services::stop_backups.
void stop();

}  // namespace scheduler
