#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format would write.
set -euo pipefail
cd "$(dirname "$0")/.."
files=$(git ls-files '*.cpp' '*.hpp' 2>/dev/null || true)
[[ -z "$files" ]] && exit 0
echo "$files" | xargs clang-format --dry-run -Werror
