#!/usr/bin/env bash
# Stops a build of the window before it starts when the page's build tools cannot run
# there: vite and rolldown declare Node.js ^20.19.0 || >=22.12.0, and Debian 12 installs 18.
#   scripts/check-node.sh BUILD_DIR [CMAKE_FLAGS]
set -euo pipefail
build_dir=$1
flags=${2:-}
readonly range='^20.19.0 || >=22.12.0'

# What CMake's if() reads as false: a build without the window is asked for with any of these.
is_false() {
  local value=${1^^}
  [[ $value =~ ^(|0|OFF|NO|FALSE|N|IGNORE|NOTFOUND|.*-NOTFOUND)$ ]]
}

# A build without the window needs no Node.js: asked for now, or kept in the build folder.
ui=ON
cached=$(grep -sE '^TV_WITH_UI(:[A-Z]+)?=' "$build_dir/CMakeCache.txt" | tail -n 1 || true)
if [[ -n $cached ]] && is_false "${cached#*=}"; then
  ui=OFF
fi
# Each -D in the order CMake reads them, joined to its value (`-DNAME=V` or `-D NAME=V`).
read -ra words <<<"$flags"
for ((i = 0; i < ${#words[@]}; i++)); do
  definition=
  if [[ ${words[i]} == -D ]]; then
    definition=${words[i + 1]:-}
    i=$((i + 1))
  elif [[ ${words[i]} == -D* ]]; then
    definition=${words[i]#-D}
  fi
  if [[ $definition =~ ^TV_WITH_UI(:[A-Za-z]+)?=(.*)$ ]]; then
    if is_false "${BASH_REMATCH[2]}"; then ui=OFF; else ui=ON; fi
  fi
done
[[ $ui == ON ]] || exit 0

version=$(node --version 2>/dev/null || true)
version=${version#v}
if [[ $version =~ ^([0-9]+)\.([0-9]+)\. ]]; then
  major=${BASH_REMATCH[1]}
  minor=${BASH_REMATCH[2]}
  if ((major == 20 && minor >= 19 || major == 22 && minor >= 12 || major >= 23)); then
    exit 0
  fi
fi
echo "The page's build tools need Node.js $range (20.19 or a later 20, or 22.12 or newer);" \
  "this system has ${version:-no Node.js}." \
  "npm installs one: \`sudo npm install --global node@22\` puts Node.js 22 in /usr/local/bin," \
  "ahead of the system's; then run make again." >&2
exit 1
