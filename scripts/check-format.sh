#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format would write.
set -euo pipefail
cd "$(dirname "$0")/.."
files=$(git ls-files '*.cpp' '*.hpp' 2>/dev/null || true)
[[ -z "$files" ]] && exit 0
# The code is written in clang-format 14's layout; another major version lays some of it out
# otherwise (Debian 13's 19 does), so there the check has nothing to say.
wanted=14
version=$(clang-format --version | sed -nE 's/.*version ([0-9]+)\..*/\1/p')
if [[ "$version" != "$wanted" ]]; then
  echo "clang-format $version lays code out otherwise than $wanted, which the code is written in: not checked"
  exit 77
fi
echo "$files" | xargs clang-format --dry-run -Werror
