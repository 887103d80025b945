#!/usr/bin/env bash
# A private Secret Service for one test: a fresh D-Bus session bus with
# gnome-keyring in it, HOME and the XDG folders inside FOLDER, so the user's own
# keyring and session bus are never touched.
#
#   keyring-session.sh FOLDER [unlocked|locked|empty]
#     unlocked  a login keyring that is open: secrets can be stored and read (default)
#     locked    the login keyring is locked: storing and reading fail
#     empty     the service answers but has no keyring to store into
#
# Prints "DBUS_SESSION_BUS_ADDRESS=..." once the service answers, then keeps
# the session until its standard input closes. Clients need only that address.
set -euo pipefail
folder=${1:?usage: keyring-session.sh FOLDER [unlocked|locked|empty]}
mode=${2:-unlocked}
case "$mode" in unlocked | locked | empty) ;; *) echo "unknown mode $mode" >&2; exit 2 ;; esac

mkdir -p "$folder/home" "$folder/data" "$folder/config" "$folder/cache" "$folder/runtime"
chmod 700 "$folder/runtime"
# No display: a locked keyring must fail, never wait for an unlock prompt.
exec env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
    HOME="$folder/home" XDG_DATA_HOME="$folder/data" XDG_CONFIG_HOME="$folder/config" \
    XDG_CACHE_HOME="$folder/cache" XDG_RUNTIME_DIR="$folder/runtime" \
    dbus-run-session -- bash -c '
set -euo pipefail
secrets() {
    gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets "$@"
}
if [[ $1 == empty ]]; then
    gnome-keyring-daemon --start --components=secrets >/dev/null
else
    printf "tallyvane-tests" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
fi
until secrets --method org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1; do sleep 0.05; done
if [[ $1 == locked ]]; then
    secrets --method org.freedesktop.Secret.Service.Lock \
        "[\"/org/freedesktop/secrets/collection/login\"]" >/dev/null
fi
daemon=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.GetConnectionUnixProcessID org.freedesktop.secrets |
    tr -dc 0-9)
echo "DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS"
cat >/dev/null || true
# The daemon is not our child: wait until it is gone, or it may still write
# into the folder while the test removes it.
kill "$daemon" 2>/dev/null || true
for _ in $(seq 100); do kill -0 "$daemon" 2>/dev/null || exit 0; sleep 0.05; done
kill -KILL "$daemon" 2>/dev/null || true
' keyring-session "$mode"
