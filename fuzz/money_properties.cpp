// The money properties over many seeded random documents:
//   money_properties [DOCUMENTS_PER_RUN] [SEED]
// Each of the four price modes and roundings runs that many ordinary
// documents and a tenth as many near the 64-bit limit. Prints the figures;
// exits 1 on the first broken property, with the document that broke it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "calc_properties.hpp"

namespace {

using namespace tv_core;
using namespace tv_core::properties;

// Refused documents are counted in documents and lines too.
struct Figures {
    std::uint64_t documents = 0, lines = 0, refused = 0;
};

// Stops at the first document with a broken property and prints all the properties it broke. The
// figures are raised before that test, so they include the failing document.
bool run(const char* name, Shape shape, std::uint64_t seed, std::uint64_t documents,
         Figures& figures) {
    std::mt19937_64 rng(seed);
    for (std::uint64_t n = 0; n < documents; ++n) {
        const CalcInput input = random_document(rng, shape);
        const auto totals = calc::compute_totals(input);
        auto broken = check_totals(input, totals);
        // Both checks get the totals even when the calculation refused, and their findings go into
        // one list.
        for (auto& more : check_refused_when_too_large(input, totals))
            broken.push_back(std::move(more));
        ++figures.documents;
        figures.lines += input.lines.size();
        figures.refused += !totals.has_value();
        if (!broken.empty()) {
            fmt::print(stderr, "{}: seed {}, document {}:\n{}{}\n", name, seed, n, describe(input),
                       fmt::join(broken, "\n"));
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t documents = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
    // Without a seed argument each start draws a new one; it is printed first so that the run can
    // be repeated.
    const std::uint64_t seed =
        argc > 2 ? std::strtoull(argv[2], nullptr, 10) : std::random_device{}();
    fmt::print("money properties: seed {}, {} documents per mode and rounding\n", seed, documents);
    const PriceMode modes[] = {PriceMode::exclusive, PriceMode::inclusive};
    const TaxRounding roundings[] = {TaxRounding::per_line, TaxRounding::per_document};
    bool ok = true;
    // Each run takes the next seed: from 10, the ordinary and huge runs use 10 to 17 in turn. A
    // failure prints its run's own seed, so repeat it with the seed from the first line of output
    // and the same document count.
    std::uint64_t run_seed = seed;
    for (PriceMode mode : modes) {
        for (TaxRounding rounding : roundings) {
            const std::string name = fmt::format("{} {}", to_string(mode), to_string(rounding));
            Figures ordinary, huge;
            // Once a run fails, ok keeps the next one from starting, and its figures stay at zero.
            ok = ok && run(name.c_str(), {mode, rounding, false}, run_seed++, documents, ordinary);
            // The division drops the remainder: 25 documents give 2 near the limit, and fewer than
            // 10 give none.
            ok = ok && run((name + " huge").c_str(), {mode, rounding, true}, run_seed++,
                           documents / 10, huge);
            fmt::print(
                "  {:<24} {:>9} documents ({} lines), {:>7} near the limit ({} refused "
                "as too large)\n",
                name, ordinary.documents, ordinary.lines, huge.documents, huge.refused);
            // Tested after the print, so the figures up to the failure are still shown.
            if (!ok)
                return 1;
        }
    }
    fmt::print("money properties: all held\n");
    return 0;
}
