#!/usr/bin/env bash
# Builds fuzz/ with clang-19 and libFuzzer (ASan + UBSan) in its own build
# folder, runs each target for a set time, then the large run of the money
# properties.
#   scripts/run-fuzz.sh [BUILD_DIR] [SECONDS_PER_TARGET] [TARGET...]
# FUZZ_JOBS targets run at a time (default 2); MONEY_DOCUMENTS sets the
# property run (default 1000000 per price mode and rounding, 0 skips it).
# New inputs go to BUILD_DIR/corpus/NAME, findings to BUILD_DIR/artifacts/NAME;
# copy a finding into fuzz/corpus/NAME once it is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-fuzz}
seconds=${2:-120}
shift $(($# > 2 ? 2 : $#))
jobs=${FUZZ_JOBS:-2}
documents=${MONEY_DOCUMENTS:-1000000}
font_cache=${FONT_CACHE:-$PWD/build/_cache/npm-fonts}

CC=clang-19 CXX=clang++-19 cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTV_WITH_UI=OFF -DTV_WITH_BENCH=OFF -DTV_FUZZ=ON -DTV_SANITIZE=address,undefined \
  -DTV_PDF_FONT_CACHE="$font_cache" >/dev/null
cmake --build "$dir" -j "$jobs" --target fuzz_targets

targets=("$@")
if ((${#targets[@]} == 0)); then
  for seeds in fuzz/corpus/*/; do
    targets+=("$(basename "$seeds")")
  done
fi

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp
mkdir -p "$dir/logs"

fuzz_one() {
  local name=$1
  local dict=()
  [[ -f fuzz/dict/$name.dict ]] && dict=(-dict="fuzz/dict/$name.dict")
  mkdir -p "$dir/corpus/$name" "$dir/artifacts/$name"
  # An input is a hang only well past what the code bounds itself by: the SVG trial's 6 s of
  # processor time under ASan, which a busy machine stretches.
  nice "$dir/fuzz/fuzz_$name" "${dict[@]}" -max_total_time="$seconds" -timeout=40 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$dir/artifacts/$name/" \
    "$dir/corpus/$name" "fuzz/corpus/$name" >"$dir/logs/$name.log" 2>&1 || true
}

running=0
for name in "${targets[@]}"; do
  fuzz_one "$name" &
  running=$((running + 1))
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

status=0
for name in "${targets[@]}"; do
  log="$dir/logs/$name.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2 || true)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2 || true)
  findings=$(find "$dir/artifacts/$name" -type f | wc -l)
  printf '%-16s %12s runs  cov %6s  ft %7s  findings %s\n' "$name" "${runs:-?}" "${cov:-?}" \
    "${ft:-?}" "$findings"
  ((findings == 0)) || status=1
done

if ((documents > 0)); then
  nice "$dir/fuzz/money_properties" "$documents" || status=1
fi
exit $status
