/*
 * Runs the shared property checks over fixed seeds. One test sends random documents through
 * calc::compute_totals and both document checks; the other feeds money::allocate chosen totals
 * with random weights. Failures name the seed and document, or the total, so they can be
 * reproduced.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "calc_properties.hpp"

namespace tv_core::properties {
namespace {

struct PropertyRun {
    const char* name;
    Shape shape;
    // Different for each run, so the runs do not share a sequence of draws.
    std::uint64_t seed;
    int documents;
};

// Each mode and rounding with ordinary figures, and with figures near the
// 64-bit limit, where an overflow must be refused rather than wrapped.
const PropertyRun RUNS[] = {
    {"exclusive per line", {PriceMode::exclusive, TaxRounding::per_line, false}, 1, 3000},
    {"exclusive per document", {PriceMode::exclusive, TaxRounding::per_document, false}, 2, 3000},
    {"inclusive per line", {PriceMode::inclusive, TaxRounding::per_line, false}, 3, 3000},
    {"inclusive per document", {PriceMode::inclusive, TaxRounding::per_document, false}, 4, 3000},
    {"exclusive per line, huge", {PriceMode::exclusive, TaxRounding::per_line, true}, 5, 1500},
    {"inclusive per document, huge",
     {PriceMode::inclusive, TaxRounding::per_document, true},
     6,
     1500},
};

TEST(CalcProperties, RandomDocumentsKeepEveryRule) {
    for (const PropertyRun& run : RUNS) {
        SCOPED_TRACE(run.name);
        // Restarted for each run, so editing one run leaves the documents of the others alone.
        // Document n still depends on the draws of the documents before it.
        std::mt19937_64 rng(run.seed);
        int failures = 0;
        // Stops a run after three failing documents to keep the output readable.
        for (int n = 0; n < run.documents && failures < 3; ++n) {
            const CalcInput input = random_document(rng, run.shape);
            const auto totals = calc::compute_totals(input);
            auto broken = check_totals(input, totals);
            for (auto& more : check_refused_when_too_large(input, totals))
                broken.push_back(std::move(more));
            if (!broken.empty()) {
                ++failures;
                ADD_FAILURE() << "seed " << run.seed << ", document " << n << ":\n"
                              << describe(input) << fmt::format("{}", fmt::join(broken, "\n"));
            }
        }
    }
}

TEST(CalcProperties, AllocateHandsOutExactlyTheTotal) {
    std::mt19937_64 rng(7);
    // Covers zero, both signs and the two ends of the 64-bit range.
    const std::int64_t totals[] = {0, 1, -1, 7, -100, 1050, 999'999'999'999, INT64_MAX, INT64_MIN};
    for (std::int64_t total : totals) {
        for (int n = 0; n < 200; ++n) {
            std::vector<std::int64_t> weights(1 + rng() % 12);
            for (auto& w : weights) {
                const auto kind = rng() % 4;
                // Weights are never negative: a quarter are zero, a quarter below 100, a quarter
                // up to 2^63 - 1 and a quarter below 2^44.
                w = kind == 0   ? 0
                    : kind == 1 ? static_cast<std::int64_t>(rng() % 100)
                                : static_cast<std::int64_t>(rng() >> (kind == 2 ? 1 : 20));
            }
            const auto broken = check_allocation(total, weights);
            ASSERT_TRUE(broken.empty()) << "total " << total << ": " << broken.front();
        }
    }
}

}  // namespace
}  // namespace tv_core::properties
