#!/usr/bin/env bash
# The SDL window and the desktop's session bus: where no session bus exists, the program starts
# none (libdbus would otherwise launch a dbus-daemon that outlives it); where one exists, named
# in the environment or listening at $XDG_RUNTIME_DIR/bus, the program joins it.
set -euo pipefail
exe=$(realpath "$1")
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_workdir

if ! unshare --user --map-root-user --pid --fork --mount-proc -- true 2>/dev/null; then
  echo "SKIP: needs a process namespace (unshare --user --pid), which this machine does not allow" >&2
  exit 77
fi
command -v dbus-launch >/dev/null || fail "dbus-launch is missing: without it there is nothing to guard against"

start_xvfb 1600x800

# Starts the program on its own device root in the background ($app) and waits for its window.
start_program() {  # root
  "$exe" --root "$1" >"$1.log" 2>&1 &
  app=$!
  timeout 60 xdotool search --sync --name '^Velquor Kestrovan$' >/dev/null \
    || { cat "$1.log" >&2; echo "no window"; return 1; }
}

# No bus anywhere: in a process namespace of its own, after the program has ended, nothing of
# it is left running.
mkdir -p "$work/no-runtime"
export -f start_program
leftovers=$(env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$work/no-runtime" exe="$exe" \
  unshare --user --map-root-user --pid --fork --mount-proc -- bash -c '
    start_program "$1/alone" || exit 1
    kill -TERM "$app"
    wait "$app" || { echo "the program exited $?"; exit 1; }
    for p in /proc/[0-9]*; do
      [ "${p#/proc/}" = 1 ] || printf "%s " "$(cat "$p/comm" 2>/dev/null)"
    done' session_bus "$work") || fail "without a bus: $leftovers"
[ -z "$leftovers" ] || fail "without a bus, the program left running: $leftovers"

# A bus of the session's own: the program is one of its connections.
mkdir -m 700 "$work/runtime"
bus="unix:path=$work/runtime/bus"
dbus-daemon --session --address="$bus" --nofork --nopidfile >"$work/bus.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$work/runtime/bus" ] && break; sleep 0.1; done
[ -S "$work/runtime/bus" ] || fail "the test's own dbus-daemon did not start"

bus_call() {
  dbus-send --bus="$bus" --print-reply=literal --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus "org.freedesktop.DBus.$1" "${@:2}"
}
joined() {  # pid
  local name
  for name in $(bus_call ListNames | tr -s ' \t' '\n' | grep '^:'); do
    [ "$(bus_call GetConnectionUnixProcessID string:"$name" | awk '{print $2}')" = "$1" ] && return 0
  done
  return 1
}

for found_by in environment runtime; do
  if [ "$found_by" = environment ]; then
    export DBUS_SESSION_BUS_ADDRESS="$bus" XDG_RUNTIME_DIR="$work/no-runtime"
  else
    unset DBUS_SESSION_BUS_ADDRESS
    export XDG_RUNTIME_DIR="$work/runtime"
  fi
  start_program "$work/$found_by" || fail "bus in the $found_by: no window"
  pids+=("$app")
  joined "$app" || fail "the program did not join the session bus named by the $found_by"
  kill -TERM "$app"
  wait "$app" || fail "bus in the $found_by: the program exited $?"
done
echo "session bus: none launched, an existing one joined"
