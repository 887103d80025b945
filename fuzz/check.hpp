#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// A broken property stops the run like a crash, so libFuzzer keeps the input
// and the corpus replay fails on it.
[[noreturn]] inline void fuzz_fail(const char* file, int line, const char* what,
                                   const std::string& detail) {
    std::fprintf(stderr, "%s:%d: property failed: %s\n  %s\n", file, line, what, detail.c_str());
    std::abort();
}

#define FUZZ_CHECK(cond, detail)                            \
    do {                                                    \
        if (!(cond))                                        \
            fuzz_fail(__FILE__, __LINE__, #cond, (detail)); \
    } while (0)
