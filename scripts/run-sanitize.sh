#!/usr/bin/env bash
# Builds the back end without the window under AddressSanitizer and
# UndefinedBehaviorSanitizer, in its own build folder, and runs its tests.
#   scripts/run-sanitize.sh [BUILD_DIR] [JOBS] [FONT_CACHE] [--build-only]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-sanitize}
jobs=${2:-$(nproc)}
font_cache=${3:-$PWD/build/_cache/npm-fonts}
start=$SECONDS

# -O1 with line tables only keeps the build short and the reports readable;
# only what the tests run is built: no benchmarks, no tools.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DTV_WITH_UI=OFF -DTV_WITH_BENCH=OFF -DTV_SANITIZE=address,undefined \
  -DTV_PDF_FONT_CACHE="$font_cache" >/dev/null
cmake --build "$dir" -j "$jobs" --target tv_tested
if [[ "${4:-}" == --build-only ]]; then
  echo "sanitizer build: $((SECONDS - start)) s"
  exit 0
fi

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp
# The format check has nothing to do with sanitizers; the normal run has it.
ctest --test-dir "$dir" --output-on-failure -j "$jobs" -E '^format_check$'
echo "sanitizer run: $((SECONDS - start)) s"
