#pragma once

#include <cstdlib>
#include <string_view>

namespace tv_bench {

// A smoke run (TV_BENCH_SMOKE=1, as `scripts/run-benchmarks.sh --smoke` sets it) only shows
// that every benchmark still works: the generated business is small, and the benchmarks that
// fix their own iterations run each case once.
inline bool smoke_run() {
    const char* value = std::getenv("TV_BENCH_SMOKE");
    return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

}  // namespace tv_bench
