/*
 * Times compute_totals on one large invoice in each combination of price mode and tax rounding.
 * The invoice is built once before the timed loop, so decimal parsing and text formatting stay out
 * of the figures.
 */
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "tv_core/calc.hpp"
#include "tv_core/money.hpp"

namespace {

using namespace tv_core::calc;
using tv_core::Decimal;

constexpr int LINES = 1000;

Decimal dec(const std::string& text) {
    // value() throws on text that does not parse, so a bad literal stops the run instead of
    // skewing it.
    return tv_core::money::parse_decimal(text).value();
}

// A large invoice: varied quantities and prices, a line discount on every fifth line, two simple
// taxes and one compound tax on every line, and a document discount.
CalcInput large_document(tv_core::PriceMode mode, tv_core::TaxRounding rounding) {
    CalcInput in;
    in.currency = "EUR";
    in.price_mode = mode;
    in.tax_rounding = rounding;
    in.tax_rates = {{"1", "VAT", dec("20"), false},
                    {"2", "Reduced", dec("7.5"), false},
                    {"3", "Levy", dec("2.5"), true}};
    in.discount = tv_core::Discount{tv_core::DiscountKind::percent, dec("5")};
    for (int i = 0; i < LINES; ++i) {
        CalcLine line;
        line.quantity = dec(fmt::format("{}.{}", 1 + i % 9, i % 4 * 25));
        line.unit_price = dec(fmt::format("{}.{:02}", 10 + i % 90, i % 100));
        line.tax_ids = {"1", "2", "3"};
        if (i % 5 == 0)
            line.discount = tv_core::Discount{tv_core::DiscountKind::percent, dec("12.5")};
        in.lines.push_back(std::move(line));
    }
    return in;
}

void BM_ComputeTotals(benchmark::State& state) {
    const auto mode =
        state.range(0) == 0 ? tv_core::PriceMode::exclusive : tv_core::PriceMode::inclusive;
    const auto rounding =
        state.range(1) == 0 ? tv_core::TaxRounding::per_line : tv_core::TaxRounding::per_document;
    const CalcInput input = large_document(mode, rounding);
    for (auto _ : state) {
        auto totals = compute_totals(input);
        // Keeps the optimizer from dropping a result that nothing else reads.
        benchmark::DoNotOptimize(totals);
    }
    state.SetLabel(fmt::format("{} {}", tv_core::to_string(mode), tv_core::to_string(rounding)));
    state.SetItemsProcessed(state.iterations() * LINES);
    // Seconds per line (shown scaled, e.g. 950ns).
    state.counters["per_line"] = benchmark::Counter(
        LINES, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ComputeTotals)
    ->ArgNames({"inclusive", "per_document"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
