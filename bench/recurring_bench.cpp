// Recurring invoices on the large business: one engine run that issues 1001
// occurrences (the most one profile issues in a run), and the profile list
// with 1,000 profiles.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app_bench.hpp"
#include "tv_app/services/recurring.hpp"
#include "tv_core/date.hpp"
#include "tv_db/recurring.hpp"
#include "tv_db/transaction.hpp"

namespace {

using nlohmann::json;
using tv_bench::LARGE_BUSINESS_ID;
using Clock = std::chrono::steady_clock;

constexpr int LISTED_PROFILES = 1000;

// The data's own today, where none of its profiles is due.
const tv_core::FixedToday TODAY(tv_bench::large_business_today());

tv_db::recurring::ProfileInput profile(int n, const tv_core::Date& start) {
    tv_db::recurring::ProfileInput in;
    in.customer_id = 1 + n % 500;
    in.name = fmt::format("Retainer {:04}", n);
    in.frequency = "weekly";
    in.interval = 1;
    in.start_date = start.to_string();
    in.due_days = 30;
    in.mark_sent = true;
    in.active = true;
    in.template_ = tv_bench::sample_invoice(5, in.customer_id);
    return in;
}

// A working copy of the large business topped up to 1,000 profiles that are
// not due yet, opened once per process.
const std::shared_ptr<tv_bench::BenchHandle>& host() {
    static const std::shared_ptr<tv_bench::BenchHandle> handle = [] {
        auto app = tv_bench::open_app_copy("recurring-work");
        const tv_core::Date next_year = *tv_core::today().add_days(365);
        auto conn = app->app_state()->db.lock();
        auto tx = tv_db::Transaction::begin(*conn);
        if (!tx)
            tv_bench::fail("adding profiles failed", tx.error().text());
        for (int n = tv_bench::large_business_shape().recurring_profiles; n < LISTED_PROFILES; ++n)
            if (auto saved = tv_db::recurring::save_profile(*conn, LARGE_BUSINESS_ID, std::nullopt,
                                                            profile(n, next_year));
                !saved)
                tv_bench::fail("adding profiles failed", saved.error().text());
        if (auto done = tx->commit(); !done)
            tv_bench::fail("adding profiles failed", done.error().text());
        return app;
    }();
    return handle;
}

// The time from each occurrence's BEGIN to the end of its COMMIT: the span
// the engine holds the connection's lock for, give or take the lock itself.
class HoldWatch {
  public:
    explicit HoldWatch(sqlite3* db) : db_(db) {
        sqlite3_trace_v2(db_, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, &HoldWatch::trace, this);
    }
    ~HoldWatch() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
    [[nodiscard]] Clock::duration longest() const { return longest_; }

  private:
    static int trace(unsigned type, void* self, void* stmt, void*) {
        auto& watch = *static_cast<HoldWatch*>(self);
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
        if (sql == nullptr)
            return 0;
        const std::string_view text(sql);
        if (type == SQLITE_TRACE_STMT && text.starts_with("BEGIN"))
            watch.began_ = Clock::now();
        else if (type == SQLITE_TRACE_PROFILE && text.starts_with("COMMIT"))
            watch.longest_ = std::max(watch.longest_, Clock::now() - watch.began_);
        return 0;
    }

    sqlite3* db_;
    Clock::time_point began_;
    Clock::duration longest_{};
};

// The page's list of the business's 1,000 profiles, through the dispatcher.
// It runs first, before the engine's benchmark adds its profiles.
void BM_ListRecurring(benchmark::State& state) {
    host();
    const json args = {{"business_id", LARGE_BUSINESS_ID}};
    for (auto _ : state) {
        commands::Reply reply = tv_bench::call(host(), "list_recurring", args);
        if (!reply.ok) {
            state.SkipWithError(reply.text.c_str());
            break;
        }
        benchmark::DoNotOptimize(reply.text.data());
    }
}
BENCHMARK(BM_ListRecurring)->UseRealTime()->Unit(benchmark::kMillisecond);

// Each iteration adds one weekly profile whose last 1001 occurrences are due,
// then runs the engine once over every profile of the database.
void BM_RunIssuing1001(benchmark::State& state) {
    const auto& app = host();
    const tv_core::Date start = *tv_core::today().add_days(-7 * 1000);
    const services::DocumentEmail no_email{
        [](state::AppState&, std::int64_t, std::int64_t) -> std::expected<json, AppError> {
            return json::object();
        },
        [](state::AppState&, std::int64_t, std::int64_t,
           const services::EmailMessage&) -> std::expected<void, AppError> { return {}; }};
    Clock::duration longest{};
    int n = LISTED_PROFILES;
    for (auto _ : state) {
        state.PauseTiming();
        {
            auto conn = app->app_state()->db.lock();
            if (auto saved = tv_db::recurring::save_profile(*conn, LARGE_BUSINESS_ID, std::nullopt,
                                                            profile(n++, start));
                !saved)
                tv_bench::fail("adding the due profile failed", saved.error().text());
        }
        std::optional<HoldWatch> watch;
        {
            auto conn = app->app_state()->db.lock();
            watch.emplace(conn->raw());
        }
        state.ResumeTiming();

        auto issued = services::run_due_recurring(*app, no_email);

        state.PauseTiming();
        if (!issued || *issued != 1001) {
            const std::string error =
                issued ? fmt::format("issued {}", *issued) : issued.error().display();
            state.SkipWithError(error.c_str());
            break;
        }
        longest = std::max(longest, watch->longest());
        {
            auto conn = app->app_state()->db.lock();
            watch.reset();
        }
        state.ResumeTiming();
    }
    // Seconds per occurrence.
    state.counters["per_occurrence"] =
        benchmark::Counter(1001.0 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["longest_hold_ms"] = std::chrono::duration<double, std::milli>(longest).count();
}
BENCHMARK(BM_RunIssuing1001)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
