// Totals, saving and the list of documents as the page asks for them: through
// the dispatcher and its worker, on the large business. The work runs on the
// worker thread, so wall time is the measure.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app_bench.hpp"

namespace {

using nlohmann::json;
using tv_bench::document_args;
using tv_bench::LARGE_BUSINESS_ID;

// One working copy of the large business per process, opened on first use.
const std::shared_ptr<AppHandle>& host() {
    static const std::shared_ptr<AppHandle> handle = tv_bench::open_app_copy("docs-work");
    return handle;
}

commands::Reply call(const char* name, json args) {
    return tv_bench::call(host(), name, std::move(args));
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

struct ListCase {
    const char* label;
    json filter;
};

const ListCase LIST_CASES[] = {
    {"invoices (5000)", {{"kind", "invoice"}}},
    {"invoices, overdue (5000)", {{"kind", "invoice"}, {"status", "overdue"}}},
    {"invoices, unpaid (5000)", {{"kind", "invoice"}, {"status", "unpaid"}}},
    {"invoices, paid (5000)", {{"kind", "invoice"}, {"status", "paid"}}},
    {"every document, no limit", {{"limit", -1}}},
    {"every overdue invoice, no limit",
     {{"kind", "invoice"}, {"status", "overdue"}, {"limit", -1}}},
};

// The document list's reply as the page and scripts ask for it.
void BM_ListDocuments(benchmark::State& state) {
    const ListCase& c = LIST_CASES[state.range(0)];
    state.SetLabel(c.label);
    tv_bench::measure_reply(state, host(), "list_documents",
                            {{"business_id", LARGE_BUSINESS_ID}, {"filter", c.filter}});
}
BENCHMARK(BM_ListDocuments)
    ->DenseRange(0, static_cast<int>(std::size(LIST_CASES)) - 1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
