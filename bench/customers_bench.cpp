// The customer list as the page asks for it: every customer of the large
// business with its balance and invoice count; one customer's detail; and a
// read sent while a file of a million names is imported.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "tv_db/rows.hpp"

#include "app_bench.hpp"
#include "smoke.hpp"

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

// A smoke run imports a thousand names, once.
const bool SMOKE = tv_bench::smoke_run();

// The dashboard asked for just after a file of 1,000,000 new names was sent
// to be imported: the time is the dashboard's wait for its reply; `later_ms`
// is the wait of one sent once that is answered, `import_s` the import's from
// its sending to its reply, and `alone_ms` the dashboard's with nothing
// before it. The names are removed again after each run, so every run
// imports into the same books.
void BM_DashboardDuringImport(benchmark::State& state) {
    const int names = SMOKE ? 1000 : 1'000'000;
    const json dashboard = {{"business_id", tv_bench::LARGE_BUSINESS_ID}, {"currency", nullptr}};
    const auto since = [](std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // The dashboard's cost of its own (its pages read once already), so the
    // wait is not mistaken for it.
    if (!tv_bench::call(host(), "dashboard", dashboard).ok) {
        state.SkipWithError("the dashboard failed");
        return;
    }
    const auto alone = std::chrono::steady_clock::now();
    static_cast<void>(tv_bench::call(host(), "dashboard", dashboard));
    state.counters["alone_ms"] = since(alone) * 1000;
    const std::int64_t last_id = [] {
        auto conn = host()->app_state()->db.lock();
        return tv_db::query_row(*conn, "SELECT IFNULL(MAX(id), 0) FROM customers", {},
                                tv_db::first_int64)
            .value_or(0);
    }();
    double import_seconds = 0;
    double later_seconds = 0;
    int run = 0;
    for (auto _ : state) {
        json args = {{"business_id", tv_bench::LARGE_BUSINESS_ID}, {"rows", json::array()}};
        for (int i = 0; i < names; ++i)
            args["rows"].push_back({{"name", fmt::format("Imported {} {}", run, i)}});
        ++run;
        std::promise<commands::Reply> imported;
        auto import_reply = imported.get_future();
        const auto sent = std::chrono::steady_clock::now();
        if (!commands::dispatch(commands::Call{
                "import_customers_commit", std::move(args), host(),
                [&imported](commands::Reply r) { imported.set_value(std::move(r)); }})) {
            state.SkipWithError("not dispatched");
            return;
        }
        const commands::Reply read = tv_bench::call(host(), "dashboard", dashboard);
        state.SetIterationTime(since(sent));
        // A second one, sent once the first is answered: while the import
        // writes, where it is still running.
        const auto again = std::chrono::steady_clock::now();
        const commands::Reply later = tv_bench::call(host(), "dashboard", dashboard);
        later_seconds += since(again);
        const commands::Reply done = import_reply.get();
        import_seconds += since(sent);
        for (const commands::Reply* reply : {&read, &later, &done})
            if (!reply->ok) {
                state.SkipWithError(reply->text.c_str());
                return;
            }
        // Nothing refers to the new names: without the foreign keys' look-ups
        // into every table that names a customer, they go in seconds.
        auto conn = host()->app_state()->db.lock();
        if (auto removed = conn->execute_batch(
                fmt::format("PRAGMA foreign_keys = OFF; DELETE FROM customers WHERE id > {}; "
                            "PRAGMA foreign_keys = ON;",
                            last_id));
            !removed) {
            state.SkipWithError(removed.error().text().c_str());
            return;
        }
    }
    state.counters["import_s"] = import_seconds / std::max(run, 1);
    state.counters["later_ms"] = later_seconds * 1000 / std::max(run, 1);
}
BENCHMARK(BM_DashboardDuringImport)
    ->UseManualTime()
    ->Iterations(SMOKE ? 1 : 3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
