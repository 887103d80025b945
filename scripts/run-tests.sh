#!/usr/bin/env bash
# Runs every CTest test with a temporary folder of its own and fails when the
# run leaves anything in it, even if every test passed: a test or a program
# that leaves files in the temporary folder fills it over many runs.
#   run-tests.sh BUILD_DIR JOBS [ctest arguments...]
set -uo pipefail
build_dir=$1
jobs=$2
shift 2
# A window test holds the program, its web processes, Xvfb and WebDriver, up to about 1 GB:
# no more tests at once than the free memory holds, however many cores there are.
available_kb=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo 2>/dev/null || true)
if [[ "$available_kb" =~ ^[0-9]+$ ]]; then
  fit=$((available_kb / (1024 * 1024)))
  if ((fit < 1)); then fit=1; fi
  if ((fit < jobs)); then
    echo "$((available_kb / 1024)) MB free: $fit tests at once instead of $jobs" >&2
    jobs=$fit
  fi
fi
run_tmp=$(mktemp -d "${TMPDIR:-/tmp}/tallyvane-test-run-XXXXXX")
trap 'rm -rf "$run_tmp"' EXIT

TMPDIR=$run_tmp ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" "$@"
status=$?
left=$(find "$run_tmp" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort)
if [ -n "$left" ]; then
  echo "The tests left these in the temporary folder:" >&2
  printf '%s\n' "$left" | sed 's/^/  /' >&2
  status=1
fi
exit $status
