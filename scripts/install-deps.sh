#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Safe to run any
# number of times: only packages that are missing are installed.
#   scripts/install-deps.sh        the build and the tests
#   scripts/install-deps.sh fuzz   also clang-19 with libFuzzer, for fuzz/ only
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libsqlite3-dev nlohmann-json3-dev libfmt-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev
  libpango1.0-dev libcairo2-dev libgdk-pixbuf-2.0-dev librsvg2-dev webp-pixbuf-loader
  libwebp-dev
  libpng-dev zlib1g-dev
  libfontconfig-dev libfreetype-dev libicu-dev fonts-lato
  libcurl4-openssl-dev ca-certificates libsecret-1-dev libzip-dev libsodium-dev libidn2-dev
  python3-aiosmtpd gnome-keyring dbus-daemon libglib2.0-bin openssl
  libarchive-dev minisign
  libbrotli-dev brotli
  nodejs npm
  xvfb xauth webkit2gtk-driver python3-selenium dbus-x11 at-spi2-core
  desktop-file-utils appstream file lintian poppler-utils
  clang-format strace
)
if [[ "${1:-}" == fuzz ]]; then
  PACKAGES+=(clang-19 libclang-rt-19-dev)
fi

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

# Node may come from outside Debian (nvm, NodeSource); an existing node and npm
# are good enough and must not be replaced.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for pkg in "${missing[@]}"; do
    [[ "$pkg" == nodejs || "$pkg" == npm ]] || filtered+=("$pkg")
  done
  missing=("${filtered[@]}")
fi

if ((${#missing[@]} == 0)); then
  exit 0
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then
  # A Debian installed with a root password has no sudo.
  if ! command -v sudo >/dev/null; then
    echo "Installing ${missing[*]} needs administrator rights, and this system has no sudo:" \
      "as root, run \`apt-get install ${missing[*]}\` (or install sudo), then run make again." >&2
    exit 1
  fi
  SUDO="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
