// Totals and saving of documents as the page asks for them: through the
// dispatcher and its worker, on the large business. The work runs on the
// worker thread, so wall time is the measure.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "data/large_business.hpp"
#include "tv_app/app_handle.hpp"
#include "tv_app/commands/dispatch.hpp"
#include "tv_app/state.hpp"

namespace {

using nlohmann::json;
using tv_bench::LARGE_BUSINESS_ID;

std::filesystem::path work_copy() {
    return tv_bench::large_business_path().parent_path() / fmt::format("docs-work-{}.db", getpid());
}

class BenchHandle final : public AppHandle {
  public:
    explicit BenchHandle(std::shared_ptr<state::AppState> state) : state_(std::move(state)) {}
    std::shared_ptr<state::AppState> app_state() const override { return state_; }
    void emit(std::string_view, const json&) override {}
    std::expected<void, std::string> open_with_default(const std::string&) override {
        return std::unexpected(std::string("no desktop"));
    }
    std::expected<void, std::string> reveal(const std::filesystem::path&) override {
        return std::unexpected(std::string("no desktop"));
    }

  private:
    std::shared_ptr<state::AppState> state_;
};

// One working copy of the large business per process, opened on first use.
const std::shared_ptr<AppHandle>& host() {
    static const std::shared_ptr<AppHandle> handle = [] {
        auto source = tv_bench::ensure_large_business();
        if (!source) {
            std::fprintf(stderr, "generating the benchmark database failed: %s\n",
                         source.error().text().c_str());
            std::exit(1);
        }
        auto db = tv_bench::open_copy(*source, work_copy());
        if (!db) {
            std::fprintf(stderr, "opening the benchmark database failed: %s\n",
                         db.error().text().c_str());
            std::exit(1);
        }
        std::atexit([] {
            for (const char* suffix : {"", "-wal", "-shm"})
                std::remove((work_copy().string() + suffix).c_str());
        });
        auto state = std::make_shared<state::AppState>(work_copy().parent_path(), std::move(*db));
        return std::make_shared<BenchHandle>(std::move(state));
    }();
    return handle;
}

commands::Reply call(const char* name, json args) {
    std::promise<commands::Reply> done;
    auto reply = done.get_future();
    if (!commands::dispatch(
            commands::Call{name, std::move(args), host(),
                           [&done](commands::Reply r) { done.set_value(std::move(r)); }}))
        return {false, "not dispatched"};
    return reply.get();
}

// The document as the page sends it.
json document_args(const tv_core::DocumentInput& in) {
    json lines = json::array();
    for (const tv_core::LineDoc& line : in.lines) {
        json discount = nullptr;
        if (line.discount)
            discount = {{"kind", tv_core::to_string(line.discount->kind)},
                        {"value", line.discount->value.to_string()}};
        lines.push_back({{"item_id", line.item_id ? json(*line.item_id) : json(nullptr)},
                         {"name", line.name},
                         {"description", line.description.value_or("")},
                         {"quantity", line.quantity},
                         {"unit", "h"},
                         {"unit_price", line.unit_price},
                         {"tax_ids", line.tax_ids},
                         {"discount", discount}});
    }
    return {{"kind", in.kind},
            {"customer_id", in.customer_id},
            {"number", nullptr},
            {"status", in.status.value_or("draft")},
            {"issue_date", in.issue_date},
            {"due_date", in.due_date.value_or("")},
            {"currency", in.currency},
            {"price_mode", nullptr},
            {"tax_rounding", nullptr},
            {"tax_exempt", false},
            {"reverse_charge", false},
            {"discount", {{"kind", "percent"}, {"value", "5"}}},
            {"notes", in.notes.value_or("")},
            {"lines", lines}};
}

void run(benchmark::State& state, const char* command, const json& args) {
    for (auto _ : state) {
        commands::Reply reply = call(command, args);
        if (!reply.ok) {
            state.SkipWithError(reply.text.c_str());
            break;
        }
        benchmark::DoNotOptimize(reply.text.data());
    }
}

void BM_CalcDocument(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const json args = {{"business_id", LARGE_BUSINESS_ID},
                       {"input", document_args(tv_bench::sample_invoice(lines, 42))}};
    host();
    run(state, "calc_document", args);
}
BENCHMARK(BM_CalcDocument)->Arg(1)->Arg(20)->Arg(200)->UseRealTime()->Unit(benchmark::kMicrosecond);

// An edit saved again: lines replaced, totals recomputed, one activity entry.
void BM_SaveDocumentChanged(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    json input = document_args(tv_bench::sample_invoice(lines, 42));
    host();
    commands::Reply first = call(
        "save_document", {{"business_id", LARGE_BUSINESS_ID}, {"id", nullptr}, {"input", input}});
    if (!first.ok) {
        state.SkipWithError(first.text.c_str());
        return;
    }
    const json args = {
        {"business_id", LARGE_BUSINESS_ID}, {"id", json::parse(first.text)}, {"input", input}};
    run(state, "save_document", args);
}
BENCHMARK(BM_SaveDocumentChanged)
    ->Arg(1)
    ->Arg(20)
    ->Arg(200)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// Last, so the invoices it adds do not change what the others see: a new
// invoice each time, numbered past the business's 70,000.
void BM_SaveDocumentNew(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const json args = {{"business_id", LARGE_BUSINESS_ID},
                       {"id", nullptr},
                       {"input", document_args(tv_bench::sample_invoice(lines, 42))}};
    host();
    run(state, "save_document", args);
}
BENCHMARK(BM_SaveDocumentNew)
    ->Arg(1)
    ->Arg(20)
    ->Arg(200)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
