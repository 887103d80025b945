// The customer list as the page asks for it: every customer of the large
// business with its balance and invoice count.
#include <benchmark/benchmark.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "app_bench.hpp"

namespace {

using nlohmann::json;

// One working copy of the large business per process, opened on first use.
const std::shared_ptr<AppHandle>& host() {
    static const std::shared_ptr<AppHandle> handle = tv_bench::open_app_copy("customers-work");
    return handle;
}

void list(benchmark::State& state, const json& args) {
    host();
    std::size_t bytes = 0;
    for (auto _ : state) {
        commands::Reply reply = tv_bench::call(host(), "list_customers", args);
        if (!reply.ok) {
            state.SkipWithError(reply.text.c_str());
            break;
        }
        bytes = reply.text.size();
        benchmark::DoNotOptimize(reply.text.data());
    }
    state.counters["reply_kB"] = static_cast<double>(bytes) / 1000.0;
}

void BM_ListCustomers(benchmark::State& state) {
    list(
        state,
        {{"business_id", tv_bench::LARGE_BUSINESS_ID}, {"search", nullptr}, {"archived", nullptr}});
}
BENCHMARK(BM_ListCustomers)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// A search that keeps a few hundred customers still reads every balance it shows.
void BM_ListCustomersSearch(benchmark::State& state) {
    list(state,
         {{"business_id", tv_bench::LARGE_BUSINESS_ID}, {"search", "acme"}, {"archived", nullptr}});
}
BENCHMARK(BM_ListCustomersSearch)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
