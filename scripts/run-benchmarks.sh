#!/usr/bin/env bash
# Runs every benchmark executable the build produced.
set -euo pipefail
build_dir=${1:-build}
for bench in "$build_dir"/bench/*; do
  [[ -x "$bench" && -f "$bench" ]] || continue
  echo "== $(basename "$bench")"
  "$bench" --benchmark_min_time=0.2
done
