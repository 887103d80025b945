// The dashboard and the reports as the page asks for them, on the large
// business with today fixed inside its data, so the figures cover real work.
// Wall time is the measure; the CPU column is the whole process, worker included.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app_bench.hpp"
#include "tv_core/date.hpp"

namespace {

using nlohmann::json;
using tv_bench::LARGE_BUSINESS_ID;

const tv_core::FixedToday TODAY(tv_bench::large_business_today());

struct Period {
    const char* name;
    std::string from;
    std::string to;
};

// About 1,700, 20,000 and 100,000 documents: the last whole month, the twelve months up to
// today and every day of the data.
std::vector<Period> periods() {
    const tv_core::Date today = tv_bench::large_business_today();
    const tv_core::Date this_month = *tv_core::Date::from_ymd(today.year(), today.month(), 1);
    return {
        {"month", this_month.add_months(-1)->to_string(), this_month.add_days(-1)->to_string()},
        {"year", today.add_months(-12)->add_days(1)->to_string(), today.to_string()},
        {"five_years", today.add_days(1 - tv_bench::LARGE_BUSINESS_DAYS)->to_string(),
         today.to_string()},
    };
}
constexpr const char* PERIOD_KINDS[] = {"tax_summary",          "profit_loss",
                                        "sales_by_customer",    "sales_by_item",
                                        "expenses_by_category", "payments"};

// One working copy of the large business per process, opened on first use.
const std::shared_ptr<AppHandle>& host() {
    static const std::shared_ptr<AppHandle> handle = tv_bench::open_app_copy("reports-work");
    return handle;
}

void run(benchmark::State& state, const char* command, const json& args) {
    host();
    tv_bench::measure_reply(state, host(), command, args);
}

// The start screen in the business's own currency.
void BM_Dashboard(benchmark::State& state) {
    run(state, "dashboard", {{"business_id", LARGE_BUSINESS_ID}});
}
BENCHMARK(BM_Dashboard)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_Aging(benchmark::State& state) {
    run(state, "report",
        {{"business_id", LARGE_BUSINESS_ID}, {"kind", "aging"}, {"from", ""}, {"to", ""}});
}
BENCHMARK(BM_Aging)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

const bool REGISTERED = [] {
    for (const char* kind : PERIOD_KINDS) {
        for (const Period& period : periods()) {
            const json args = {{"business_id", LARGE_BUSINESS_ID},
                               {"kind", kind},
                               {"from", period.from},
                               {"to", period.to}};
            benchmark::RegisterBenchmark(
                fmt::format("BM_Report/{}/{}", kind, period.name).c_str(),
                [args](benchmark::State& state) { run(state, "report", args); })
                ->UseRealTime()
                ->MeasureProcessCPUTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
