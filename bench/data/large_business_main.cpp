// Prints the path of the large-business database, building it first when needed, for the
// benchmarks that are not C++ (the page's lists in the real window).
#include <cstdio>

#include <fmt/format.h>

#include "data/large_business.hpp"

int main() {
    const auto path = tv_bench::ensure_large_business();
    if (!path) {
        fmt::print(stderr, "{}\n", path.error().text());
        return 1;
    }
    fmt::print("{}\n", path->string());
    return 0;
}
