/*
 * Times the making of PDF pages, PNG images and the bare compiled document from sample data. Two
 * inputs are shared: a short invoice and a statement grown until it fills at least twenty pages.
 * Each is built on first use and kept, so repeated iterations work on the same data.
 */
#include <benchmark/benchmark.h>

#include "engine/fonts.hpp"
#include "engine/text.hpp"
#include "sample_data.hpp"
#include "tv_pdf/render.hpp"

namespace {

const nlohmann::json& one_page_invoice() {
    static const nlohmann::json d = tv_pdf::samples::invoice(5);
    return d;
}

// A statement long enough for twenty pages.
const nlohmann::json& long_statement() {
    static const nlohmann::json d = [] {
        // Tries 400 rows, then 410, 420 and so on, compiling each time, as the page count is known
        // only after layout.
        for (int rows = 400;; rows += 10) {
            auto data = tv_pdf::samples::statement(rows);
            auto doc = tv_pdf::compile_document(data, {}, {});
            if (doc && doc->page_count() >= 20)
                return data;
        }
    }();
    return d;
}

void check(benchmark::State& state, bool ok) {
    // A failed render is reported as an error instead of a time that would look fast.
    if (!ok)
        state.SkipWithError("render failed");
}

void BM_InvoicePdf(benchmark::State& state) {
    for (auto _ : state) {
        auto pdf = tv_pdf::render_pdf(one_page_invoice(), {}, {});
        check(state, pdf.has_value());
        // Keeps the compiler from dropping a result that nothing reads.
        benchmark::DoNotOptimize(pdf);
    }
}
BENCHMARK(BM_InvoicePdf)->Unit(benchmark::kMillisecond);

void BM_InvoicePng(benchmark::State& state) {
    for (auto _ : state) {
        auto png = tv_pdf::render_png_pages(one_page_invoice(), {}, {}, 20, 1.6f);
        check(state, png.has_value());
        benchmark::DoNotOptimize(png);
    }
}
BENCHMARK(BM_InvoicePng)->Unit(benchmark::kMillisecond);

void BM_StatementPdf20Pages(benchmark::State& state) {
    // Fetched before the loop, so the search for the row count is not timed.
    const auto& data = long_statement();
    for (auto _ : state) {
        auto pdf = tv_pdf::render_pdf(data, {}, {});
        check(state, pdf.has_value());
        benchmark::DoNotOptimize(pdf);
    }
}
BENCHMARK(BM_StatementPdf20Pages)->Unit(benchmark::kMillisecond);

// As the first render of a statement: no paragraph of it has been shaped before.
void BM_StatementPdf20PagesFirstTime(benchmark::State& state) {
    const auto& data = long_statement();
    auto& shapes = tv_pdf::engine::ShapeCache::of(*tv_pdf::engine::Fonts::instance().value());
    for (auto _ : state) {
        state.PauseTiming();
        // Done in every iteration, since each render fills the cache again, and with the clock
        // stopped so that only the render counts.
        shapes.bound(0);
        state.ResumeTiming();
        auto pdf = tv_pdf::render_pdf(data, {}, {});
        check(state, pdf.has_value());
        benchmark::DoNotOptimize(pdf);
    }
}
BENCHMARK(BM_StatementPdf20PagesFirstTime)->Unit(benchmark::kMillisecond);

void BM_StatementPng20Pages(benchmark::State& state) {
    const auto& data = long_statement();
    for (auto _ : state) {
        auto png = tv_pdf::render_png_pages(data, {}, {}, 20, 1.6f);
        check(state, png.has_value());
        benchmark::DoNotOptimize(png);
    }
}
BENCHMARK(BM_StatementPng20Pages)->Unit(benchmark::kMillisecond);

// The same invoice without PDF or PNG output, to be compared with the two invoice benchmarks
// above.
void BM_InvoiceCompileOnly(benchmark::State& state) {
    for (auto _ : state) {
        auto doc = tv_pdf::compile_document(one_page_invoice(), {}, {});
        check(state, doc.has_value());
        benchmark::DoNotOptimize(doc);
    }
}
BENCHMARK(BM_InvoiceCompileOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
