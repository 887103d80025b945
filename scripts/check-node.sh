#!/usr/bin/env bash
# Stops a build of the window before it starts when the page's build tools cannot run
# there: they need Node.js 20.19 or newer, and Debian 12 installs 18.
#   scripts/check-node.sh BUILD_DIR [CMAKE_FLAGS]
set -euo pipefail
build_dir=$1
flags=${2:-}

# A build without the window needs no Node.js: asked for now, or kept in the build folder.
ui=ON
if grep -qsiE '^TV_WITH_UI:BOOL=(OFF|0|FALSE|NO)$' "$build_dir/CMakeCache.txt"; then
  ui=OFF
fi
for flag in $flags; do
  if [[ $flag =~ ^-DTV_WITH_UI(:BOOL)?=(.*)$ ]]; then
    case ${BASH_REMATCH[2],,} in
      off | 0 | false | no) ui=OFF ;;
      *) ui=ON ;;
    esac
  fi
done
[[ $ui == ON ]] || exit 0

version=$(node --version 2>/dev/null || true)
version=${version#v}
if [[ $version =~ ^([0-9]+)\.([0-9]+) ]]; then
  major=${BASH_REMATCH[1]}
  minor=${BASH_REMATCH[2]}
  if ((major > 20 || (major == 20 && minor >= 19))); then
    exit 0
  fi
fi
echo "The page needs Node.js 20.19 or newer; this system has ${version:-no Node.js}." \
  "npm installs one: \`sudo npm install --global node@22\` puts Node.js 22 in /usr/local/bin," \
  "ahead of the system's; then run make again." >&2
exit 1
