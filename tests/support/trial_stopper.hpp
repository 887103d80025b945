#pragma once

// Ends the SVG trial drawings this process starts as something outside the
// program would (the OOM killer, a user's kill): a thread that watches this
// process's children and signals each trial it finds.
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace tv_test {

class TrialStopper {
  public:
    // `before` sees each trial found before it is signalled.
    explicit TrialStopper(int signal, std::function<void(pid_t)> before = {})
        : before_(std::move(before)),
          thread_([this, signal](std::stop_token stop) { watch(stop, signal); }) {}
    TrialStopper(const TrialStopper&) = delete;
    TrialStopper& operator=(const TrialStopper&) = delete;

    // Trials signalled so far (one may have ended before the signal reached it).
    int signalled() const { return signalled_.load(); }

  private:
    static std::set<pid_t> children() {
        std::set<pid_t> out;
        std::error_code ec;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
            std::ifstream list(task.path() / "children");
            for (pid_t pid = 0; list >> pid;)
                out.insert(pid);
        }
        return out;
    }

    static bool is_trial(pid_t pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str().find("--tallyvane-svg-trial") != std::string::npos;
    }

    void watch(std::stop_token stop, int signal) {
        std::set<pid_t> done;
        while (!stop.stop_requested()) {
            for (const pid_t pid : children()) {
                if (done.contains(pid))
                    continue;
                // Held by its descriptor, the process checked is the one signalled: a
                // number reused after the trial was reaped is never reached.
                const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
                if (fd < 0)
                    continue;
                if (children().contains(pid) && is_trial(pid)) {
                    if (before_)
                        before_(pid);
                    if (::syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0) == 0) {
                        done.insert(pid);
                        ++signalled_;
                    }
                }
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    std::function<void(pid_t)> before_;
    std::atomic<int> signalled_ = 0;
    std::jthread thread_;
};

}  // namespace tv_test
