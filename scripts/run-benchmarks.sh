#!/usr/bin/env bash
# Runs every benchmark program the build produced, each with the options it takes: the
# Google Benchmark executables a minimum time per benchmark, the window benchmarks (the
# launchers of bench/*_window.py) one sample in a smoke run and their own number otherwise.
# Every program runs, whatever an earlier one did; the run fails at its end if any exited
# with an error or reported one (Google Benchmark still exits 0 when a benchmark skips with
# an error).
#   run-benchmarks.sh [BUILD_DIR] [--smoke]
# --smoke shows only that every benchmark still works, as CTest's bench.smoke runs it: each
# benchmark once, as briefly as it can, on a small generated business and small inputs
# (TV_BENCH_SMOKE=1).
set -uo pipefail
build_dir=${1:-build}
smoke=false
case ${2:-} in
  "") ;;
  --smoke) smoke=true ;;
  *)
    echo "usage: $0 [BUILD_DIR] [--smoke]" >&2
    exit 2
    ;;
esac

if $smoke; then
  export TV_BENCH_SMOKE=1
  # Google Benchmark 1.7 reads a bare number as seconds; later versions still accept it.
  benchmark_options=(--benchmark_min_time=0.01)
  window_options=(--samples=1)
else
  benchmark_options=(--benchmark_min_time=0.2)
  window_options=()
fi

output=$(mktemp "${TMPDIR:-/tmp}/tallyvane-bench-XXXXXX")
trap 'rm -f "$output"' EXIT
ran=0
failed=()
for bench in "$build_dir"/bench/*; do
  [[ -x "$bench" && -f "$bench" ]] || continue
  name=$(basename "$bench")
  if [[ $name == *_window ]]; then
    options=("${window_options[@]}")
  else
    options=("${benchmark_options[@]}")
  fi
  echo "== $name"
  started=$SECONDS
  "$bench" "${options[@]}" | tee "$output"
  status=${PIPESTATUS[0]}
  ran=$((ran + 1))
  if ((status != 0)); then
    failed+=("$name: exited with $status")
  elif grep -q 'ERROR OCCURRED' "$output"; then
    failed+=("$name: $(grep -c 'ERROR OCCURRED' "$output") benchmarks reported an error")
  fi
  echo "== $name: $((SECONDS - started)) s"
done

if ((ran == 0)); then
  echo "no benchmark programs in $build_dir/bench" >&2
  exit 1
fi
if ((${#failed[@]} > 0)); then
  echo "${#failed[@]} of $ran benchmark programs failed:" >&2
  printf '  %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "all $ran benchmark programs ran"
