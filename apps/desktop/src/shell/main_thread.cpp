/*
 * Remembers which thread runs GTK and queues jobs for its main loop. Until init_main_thread has
 * run, on_main_thread is false on every thread.
 */
#include "tv_shell/main_thread.hpp"

#include <thread>

#include <glib.h>

namespace shell {

namespace {

std::thread::id main_thread_id;

gboolean run_job(gpointer data) {
    auto* job = static_cast<std::function<void()>*>(data);
    (*job)();
    delete job;
    // Removes the source, so the freed job is not run again.
    return G_SOURCE_REMOVE;
}

}  // namespace

void init_main_thread() {
    main_thread_id = std::this_thread::get_id();
}

bool on_main_thread() {
    return std::this_thread::get_id() == main_thread_id;
}

void post_to_main(std::function<void()> job) {
    // Default priority puts jobs ahead of GTK's redraws.
    g_idle_add_full(G_PRIORITY_DEFAULT, run_job, new std::function<void()>(std::move(job)),
                    nullptr);
}

}  // namespace shell
