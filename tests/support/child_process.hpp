#pragma once

// Child processes for the tests: programs run to their end (tv-cmd) and helpers
// kept running beside a test (the SMTP server, the keyring session).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tv_test {

namespace fs = std::filesystem;

// Changes to the test's own environment for a child: a value sets, none unsets.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

// A fresh folder, removed with everything in it.
class TempFolder {
  public:
    explicit TempFolder(std::string_view prefix = "tv-test") {
        std::string pattern =
            (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    // A process of the test that is still ending can add a file while the folder is
    // removed, which fails the removal: try again for a while.
    ~TempFolder() {
        for (int i = 0; i < 100; ++i) {
            std::error_code ec;
            fs::remove_all(path_, ec);
            if (!fs::exists(path_, ec))
                return;
            usleep(20'000);
        }
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

inline std::string read_whole_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

namespace detail {

struct Argv {
    std::vector<std::string> text;
    std::vector<char*> pointers;
    explicit Argv(std::vector<std::string> items) : text(std::move(items)) {
        for (auto& t : text)
            pointers.push_back(t.data());
        pointers.push_back(nullptr);
    }
};

inline Argv environment_with(const EnvChanges& changes) {
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        auto eq = entry.find('=');
        vars[entry.substr(0, eq)] = eq == std::string::npos ? "" : entry.substr(eq + 1);
    }
    for (const auto& [name, value] : changes) {
        if (value)
            vars[name] = *value;
        else
            vars.erase(name);
    }
    std::vector<std::string> out;
    for (const auto& [k, v] : vars)
        out.push_back(k + "=" + v);
    return Argv(std::move(out));
}

}  // namespace detail

struct ProcessResult {
    int status = -1;  // the exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs a program to its end with `input` on its standard input.
inline ProcessResult run_process(const std::vector<std::string>& argv, const EnvChanges& env = {},
                                 const std::string& input = "") {
    TempFolder io("tv-process");
    const std::string in = (io.path() / "in").string(), out = (io.path() / "out").string(),
                      err = (io.path() / "err").string();
    std::ofstream(in, std::ios::binary) << input;
    detail::Argv args(argv);
    detail::Argv envp = detail::environment_with(env);
    const pid_t pid = fork();
    if (pid == 0) {
        int fd_in = open(in.c_str(), O_RDONLY);
        int fd_out = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int fd_err = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd_in < 0 || fd_out < 0 || fd_err < 0 || dup2(fd_in, 0) < 0 || dup2(fd_out, 1) < 0 ||
            dup2(fd_err, 2) < 0)
            _exit(127);
        execve(args.pointers[0], args.pointers.data(), envp.pointers.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ProcessResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = read_whole_file(out);
    result.err = read_whole_file(err);
    return result;
}

// A helper that runs beside the test: its standard input is a pipe that ends it
// when closed, its standard output is read line by line, its standard error
// goes to a file.
class ChildProcess {
  public:
    ChildProcess(const std::vector<std::string>& argv, const EnvChanges& env,
                 const fs::path& error_file) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        detail::Argv args(argv);
        detail::Argv envp = detail::environment_with(env);
        const std::string err = error_file.string();
        pid_ = fork();
        if (pid_ == 0) {
            int fd_err = open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (fd_err < 0 || dup2(in[0], 0) < 0 || dup2(out[1], 1) < 0 || dup2(fd_err, 2) < 0)
                _exit(127);
            execve(args.pointers[0], args.pointers.data(), envp.pointers.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
    }
    ~ChildProcess() { stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of its output; none when it ended or said nothing in time.
    std::optional<std::string> read_line(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (true) {
            if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            pollfd fd{stdout_, POLLIN, 0};
            if (poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char chunk[512];
            const ssize_t n = read(stdout_, chunk, sizeof chunk);
            if (n <= 0)
                return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // Closes its input and waits for it; SIGTERM if it does not end by itself
    // within 10 s (a loaded machine can take seconds to let it clean up).
    void stop() {
        if (pid_ <= 0)
            return;
        close(stdin_);
        close(stdout_);
        for (int i = 0; i < 1000; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            usleep(10'000);
        }
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    std::string buffer_;
};

}  // namespace tv_test
