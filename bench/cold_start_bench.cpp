// A cold tv-cmd, as a script pays it: a new process that starts, opens its
// data folder, prints one invoice to a PDF file and exits. Time per run and
// the largest peak memory of a run (the child's own maximum resident size).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tv_core/file.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Run {
    bool ok = false;
    double peak_mib = 0;
};

// Runs tv-cmd with the arguments, `input` on its standard input, output dropped.
Run tv_cmd(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), TV_CMD_PATH);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int in[2];
    if (pipe(in) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    if (spawned == 0 && !input.empty() &&
        write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        std::fputs("tv-cmd did not take its input\n", stderr);
    close(in[1]);
    if (spawned != 0)
        return {};
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return {};
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0,
            static_cast<double>(usage.ru_maxrss) / 1024.0};
}

// A data folder holding one business, one customer and a one-line invoice,
// made once per benchmark process and removed at its end.
const fs::path& data_folder() {
    static const fs::path folder = [] {
        std::string pattern = (tv_core::system_temp_dir() / "tv-cold-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        return fs::path(pattern);
    }();
    // Registered after the path exists, so it runs before the path is destroyed.
    static const bool removed_at_exit = std::atexit([] {
                                            std::error_code ec;
                                            fs::remove_all(data_folder(), ec);
                                        }) == 0;
    (void)removed_at_exit;
    return folder;
}

bool make_data() {
    const std::string requests =
        R"({"cmd":"create_business","args":{"input":{"name":"Shop Ltd","currency":"EUR","locale":"en-IE"},"apply_preset":false}})"
        "\n"
        R"({"cmd":"save_customer","args":{"business_id":1,"id":null,"input":{"name":"Ann Smith","currency":"EUR"}}})"
        "\n"
        R"({"cmd":"save_document","args":{"business_id":1,"id":null,"input":{"kind":"invoice","customer_id":1,"issue_date":"2025-03-10","currency":"EUR","lines":[{"name":"Design","quantity":"2","unit_price":"150.00","tax_ids":[]}]}}})"
        "\n";
    return tv_cmd({"--data-dir", (data_folder() / "data").string()}, requests).ok;
}

void measure(benchmark::State& state, std::vector<std::string> args) {
    static const bool made = make_data();
    if (!made) {
        state.SkipWithError("making the data folder failed");
        return;
    }
    args.insert(args.begin(), {"--data-dir", (data_folder() / "data").string()});
    double peak = 0;
    for (auto _ : state) {
        const Run run = tv_cmd(args);
        if (!run.ok) {
            state.SkipWithError("tv-cmd failed");
            return;
        }
        peak = std::max(peak, run.peak_mib);
    }
    state.counters["peak_rss_MiB"] = peak;
}

void BM_ColdSaveDocumentPdf(benchmark::State& state) {
    const std::string pdf = (data_folder() / "out.pdf").string();
    measure(state, {"save_document_pdf", R"({"business_id":1,"id":1,"path":")" + pdf + R"("})"});
}
BENCHMARK(BM_ColdSaveDocumentPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same start-up with a command that does no work of its own.
void BM_ColdBootstrap(benchmark::State& state) {
    measure(state, {"bootstrap"});
}
BENCHMARK(BM_ColdBootstrap)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
