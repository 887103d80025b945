#include <benchmark/benchmark.h>

#include <string>

#include <fmt/format.h>

#include "tv_config/app_context.hpp"
#include "tv_shell/long_replies.hpp"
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

// What the window adds to a long reply before the page can fetch it: a customer list of
// 10,000 rows (about 6.8 MB, a name in ten beyond ASCII) made ASCII and compressed.
void BM_KeepLongReply(benchmark::State& state) {
    std::string text = "[";
    for (int n = 0; n < 10'000; ++n)
        text += fmt::format(
            R"({}{{"id":{},"name":"{} Baker","company":"Baker & Co","email":"ann.baker{}@example.com",)"
            R"("phone":"+49 30 {:07}","billing_line1":"Hauptstraße {}","billing_city":"Berlin",)"
            R"("currency":"EUR","notes":null,"invoice_count":{},"balance":{},"created_at":"2024-01-02 10:00:00",)"
            R"("padding":"{:>{}}"}})",
            n == 0 ? "" : ",", n + 1, n % 10 == 0 ? "Zoë" : "Ann", n, n, n % 90, n % 13, n * 37, "",
            300);
    text += "]";
    shell::LongReplies replies;
    for (auto _ : state) {
        auto number = replies.keep(text);
        if (number)
            benchmark::DoNotOptimize(replies.take(fmt::format("/reply/{}", *number)));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_KeepLongReply)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
