// The cost of one call through the dispatcher and its workers, as every
// command from the page or from tv-cmd pays it.
#include <benchmark/benchmark.h>

#include <future>

#include <nlohmann/json.hpp>

#include "tv_app/commands/dispatch.hpp"
#include "tv_app/commands/reference_data.hpp"

namespace {

commands::Reply call(const char* name, nlohmann::json args) {
    std::promise<commands::Reply> done;
    auto reply = done.get_future();
    if (!commands::dispatch(
            commands::Call{name, std::move(args), nullptr,
                           [&done](commands::Reply r) { done.set_value(std::move(r)); }}))
        return {};
    return reply.get();
}

void BM_DispatchRoundTrip(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(call("dev_report", {{"id", 1}, {"value", "x"}}));
}
BENCHMARK(BM_DispatchRoundTrip);

void BM_ArgumentRefusal(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(call("dev_report", {{"id", -1}, {"value", "x"}}));
}
BENCHMARK(BM_ArgumentRefusal);

void BM_ReferenceData(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(call("reference_data", nlohmann::json::object()));
}
BENCHMARK(BM_ReferenceData);

}  // namespace

BENCHMARK_MAIN();
