// The customer list as the page asks for it: every customer of the large
// business with its balance and invoice count; and one customer's detail.
#include <benchmark/benchmark.h>

#include <memory>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "tv_db/rows.hpp"

#include "app_bench.hpp"

namespace {

using nlohmann::json;

// One working copy of the large business per process, opened on first use.
const std::shared_ptr<AppHandle>& host() {
    static const std::shared_ptr<AppHandle> handle = tv_bench::open_app_copy("customers-work");
    return handle;
}

void list_command(benchmark::State& state, const char* command, const json& args) {
    host();
    tv_bench::measure_reply(state, host(), command, args);
}

void list(benchmark::State& state, const json& args) {
    list_command(state, "list_customers", args);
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

// One customer's detail: the customer with the most documents, whose figures,
// documents and payments are read through its own rows.
void BM_GetCustomer(benchmark::State& state) {
    const std::int64_t id = [] {
        auto conn = host()->app_state()->db.lock();
        return tv_db::query_row(*conn,
                                "SELECT customer_id FROM documents WHERE business_id=?1 GROUP BY "
                                "customer_id ORDER BY COUNT(*) DESC, customer_id LIMIT 1",
                                {tv_bench::LARGE_BUSINESS_ID}, tv_db::first_int64)
            .value_or(1);
    }();
    state.SetLabel(fmt::format("customer {}", id));
    list_command(state, "get_customer", {{"business_id", tv_bench::LARGE_BUSINESS_ID}, {"id", id}});
}
BENCHMARK(BM_GetCustomer)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
