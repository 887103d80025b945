#include <benchmark/benchmark.h>

#include "tv_config/app_context.hpp"
#include "tv_shell/page_store.hpp"

namespace {

// What start-up pays before the window opens.
void BM_BuildAppContext(benchmark::State& state) {
    for (auto _ : state) {
        auto context = config::build_app_context();
        benchmark::DoNotOptimize(context);
    }
}
BENCHMARK(BM_BuildAppContext);

// What serving one page load costs: every file looked up and decompressed.
void BM_ServeWholePage(benchmark::State& state) {
    const auto files = config::embedded_page_files();
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& file : files) {
            auto body = shell::decompress(*shell::find_page_file(files, file.path));
            bytes += body ? body->size() : 0;
            benchmark::DoNotOptimize(body);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ServeWholePage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
