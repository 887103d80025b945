// PDF files and page images as the page asks for them: through the dispatcher
// and the task pool, on the large business, warm (the engine has compiled its
// templates and loaded its fonts once before timing starts).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app_bench.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tv_bench::LARGE_BUSINESS_ID;

// The customer who buys most often in the large business, and a period of
// theirs whose statement runs to 20 pages: the last 578 days of the data.
constexpr std::int64_t BUSY_CUSTOMER = 1;
constexpr int STATEMENT_DAYS = 578;

// One working copy of the large business per process, opened on first use.
const std::shared_ptr<AppHandle>& host() {
    static const std::shared_ptr<AppHandle> handle = tv_bench::open_app_copy("output-work");
    return handle;
}

commands::Reply call(const char* name, json args) {
    return tv_bench::call(host(), name, std::move(args));
}

fs::path output_file() {
    return tv_bench::large_business_path().parent_path() /
           fmt::format("output-bench-{}.pdf", getpid());
}

// An invoice's id, or why it could not be saved.
using Invoice = std::expected<std::int64_t, std::string>;

// An issued invoice of the busy customer with `lines` lines.
Invoice issued_invoice(int lines) {
    tv_core::DocumentInput in = tv_bench::sample_invoice(lines, BUSY_CUSTOMER);
    in.status = "sent";
    const json input = tv_bench::document_args(in);
    const commands::Reply saved = call(
        "save_document", {{"business_id", LARGE_BUSINESS_ID}, {"id", nullptr}, {"input", input}});
    if (!saved.ok)
        return std::unexpected(
            fmt::format("saving an invoice of {} lines failed: {}", lines, saved.text));
    return json::parse(saved.text).get<std::int64_t>();
}

// A five-line invoice, so that it prints on one page.
const Invoice& one_page_invoice() {
    static const Invoice id = issued_invoice(5);
    return id;
}

// An invoice long enough for the twenty pages a preview draws at most.
const Invoice& twenty_page_invoice() {
    static const Invoice id = [] {
        for (int lines = 400;; lines += 20) {
            const Invoice invoice = issued_invoice(lines);
            if (!invoice)
                return invoice;
            const commands::Reply pages =
                call("preview_document", {{"business_id", LARGE_BUSINESS_ID}, {"id", *invoice}});
            if (!pages.ok || json::parse(pages.text).size() >= 20)
                return invoice;
        }
    }();
    return id;
}

// False, with the benchmark skipped, when its invoice could not be saved: a figure of
// another document would not be this one's.
bool have(benchmark::State& state, const Invoice& invoice) {
    if (!invoice)
        state.SkipWithError(invoice.error().c_str());
    return invoice.has_value();
}

// The page tree's "/Count", which the engine writes uncompressed.
double pdf_page_count(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto at = pdf.find("/Count ");
    return at == std::string::npos ? 0 : std::strtod(pdf.c_str() + at + 7, nullptr);
}

json statement_args() {
    const tv_core::Date today = tv_bench::large_business_today();
    return {{"customer_id", BUSY_CUSTOMER},
            {"from", today.add_days(1 - STATEMENT_DAYS)->to_string()},
            {"to", today.to_string()}};
}

// Runs the command once untimed, then times it; `pages` counts the images of
// a reply that is an array of them.
void run(benchmark::State& state, const char* command, const json& args) {
    commands::Reply reply = call(command, args);
    if (!reply.ok) {
        state.SkipWithError(reply.text.c_str());
        return;
    }
    for (auto _ : state) {
        reply = call(command, args);
        if (!reply.ok) {
            state.SkipWithError(reply.text.c_str());
            return;
        }
        benchmark::DoNotOptimize(reply.text.data());
    }
    const json value = json::parse(reply.text);
    if (value.is_array())
        state.counters["pages"] = static_cast<double>(value.size());
    if (value.is_string())
        state.counters["kB"] =
            static_cast<double>(value.get_ref<const std::string&>().size()) / 1e3;
    if (fs::exists(output_file())) {
        state.counters["pdf_kB"] = static_cast<double>(fs::file_size(output_file())) / 1e3;
        state.counters["pages"] = pdf_page_count(output_file());
    }
    fs::remove(output_file());
}

// Real time is what the user waits; the process's CPU time, over every thread,
// tells the work apart from a busy machine.
void both_clocks(benchmark::internal::Benchmark* b) {
    b->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
}

void BM_SaveDocumentPdf(benchmark::State& state) {
    if (have(state, one_page_invoice()))
        run(state, "save_document_pdf",
            {{"business_id", LARGE_BUSINESS_ID},
             {"id", *one_page_invoice()},
             {"path", output_file().string()}});
}
BENCHMARK(BM_SaveDocumentPdf)->Apply(both_clocks);

void BM_PreviewDocument(benchmark::State& state) {
    if (have(state, one_page_invoice()))
        run(state, "preview_document",
            {{"business_id", LARGE_BUSINESS_ID}, {"id", *one_page_invoice()}});
}
BENCHMARK(BM_PreviewDocument)->Apply(both_clocks);

void BM_PreviewDocument20Pages(benchmark::State& state) {
    if (have(state, twenty_page_invoice()))
        run(state, "preview_document",
            {{"business_id", LARGE_BUSINESS_ID}, {"id", *twenty_page_invoice()}});
}
BENCHMARK(BM_PreviewDocument20Pages)->Apply(both_clocks);

void BM_SaveStatementPdf(benchmark::State& state) {
    run(state, "save_statement_pdf",
        {{"business_id", LARGE_BUSINESS_ID},
         {"args", statement_args()},
         {"path", output_file().string()}});
}
BENCHMARK(BM_SaveStatementPdf)->Apply(both_clocks);

// The page count of the statement above (at most 20 are drawn).
void BM_PreviewStatement(benchmark::State& state) {
    run(state, "preview_statement",
        {{"business_id", LARGE_BUSINESS_ID}, {"args", statement_args()}});
}
BENCHMARK(BM_PreviewStatement)->Apply(both_clocks);

void BM_PreviewTheme(benchmark::State& state) {
    run(state, "preview_theme",
        {{"business_id", LARGE_BUSINESS_ID},
         {"config", {{"theme", "modern"}}},
         {"kind", "invoice"}});
}
BENCHMARK(BM_PreviewTheme)->Apply(both_clocks);

}  // namespace

BENCHMARK_MAIN();
