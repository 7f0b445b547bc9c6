#!/usr/bin/env bash
# The program read and driven through the accessibility bus by real clients: its SDL window
# under a virtual X server, in a private D-Bus session whose accessibility bus (at-spi2-core's
# launcher and registry) starts on demand, with a runtime folder and a home of its own so that
# nothing is shared with another run or the desktop.
#
#   run.sh EXE SCENARIO
#
# SCENARIO is one of client.py's, played by an AT-SPI client (python3-pyatspi) once the
# accessibility bus says assistive technology is on; or "orca": the screen reader itself,
# started first (it turns assistive technology on), with its speech logged.
# Exit status 77, with one line saying why: this machine cannot run the bus or the client.
set -euo pipefail

exe=$(realpath "$1")
scenario=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_root=$(cd "$here/../.." && pwd)
# shellcheck source=tests/e2e/lib.sh
source "$here/../e2e/lib.sh"

skip() {
  echo "a11y.$scenario: skipped: $*"
  exit 77
}
python=/usr/bin/python3
launcher=/usr/libexec/at-spi-bus-launcher
for tool in Xvfb dbus-run-session dbus-send xdotool; do
  command -v "$tool" >/dev/null || skip "no $tool"
done
[ -x "$launcher" ] || skip "no accessibility bus (at-spi2-core)"
"$python" -c 'import pyatspi' 2>/dev/null || skip "no AT-SPI client (python3-pyatspi)"
if [ "$scenario" = orca ]; then
  command -v orca >/dev/null || skip "no screen reader (orca)"
fi

e2e_workdir
start_xvfb 1600x800
export XDG_RUNTIME_DIR="$work/run" HOME="$work/home"
mkdir -m 700 -p "$XDG_RUNTIME_DIR" "$HOME"
export KV_EXE="$exe" KV_WORK="$work" KV_PROFILE="$source_root/profiles/handheld.json"
export KV_SCENARIO="$scenario" KV_PYTHON="$python" KV_HERE="$here"

# Inside the session: assistive technology on (the screen reader turns it on itself), the
# program started, the client played; the program must then end with status 0.
status=0
dbus-run-session -- bash -c '
  set -euo pipefail
  fail() { echo "FAIL: a11y.$KV_SCENARIO: $*" >&2; exit 1; }
  screen_reader=()
  if [ "$KV_SCENARIO" = orca ]; then
    "$KV_PYTHON" "$KV_HERE/orca_launch.py" "$KV_WORK/orca.log" >"$KV_WORK/orca.out" 2>&1 &
    screen_reader=($!)
    ready="EVENT MANAGER: Activated"
    for _ in $(seq 600); do grep -q "$ready" "$KV_WORK/orca.log" 2>/dev/null && break; sleep 0.1; done
    grep -q "$ready" "$KV_WORK/orca.log" || fail "the screen reader did not start"
  else
    dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus \
      org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled variant:boolean:true \
      >/dev/null || fail "cannot turn assistive technology on"
  fi
  "$KV_EXE" --root "$KV_WORK/root" --device "$KV_PROFILE" --scale 2 >"$KV_WORK/app.log" 2>&1 &
  app=$!
  status=0
  "$KV_PYTHON" "$KV_HERE/client.py" || status=$?
  kill -TERM "$app" 2>/dev/null || true
  code=0
  wait "$app" || code=$?
  # The screen reader has said all it is asked for; its own shutdown would only take time.
  [ ${#screen_reader[@]} -eq 0 ] || kill -KILL "${screen_reader[@]}" 2>/dev/null || true
  wait 2>/dev/null || true
  if [ "$status" -ne 0 ]; then cat "$KV_WORK/app.log" >&2; exit "$status"; fi
  [ "$code" -eq 0 ] || { cat "$KV_WORK/app.log" >&2; fail "the program exited $code"; }
' >"$work/session.log" 2>&1 || status=$?
# What the session said, less the bus daemons' own chatter.
grep -v -e "^dbus-daemon\[" -e "SpiRegistry daemon is running" -e "^X connection to .* broken" \
  "$work/session.log" >&2 || true
[ "$status" -eq 0 ] || exit "$status"
echo "a11y.$scenario: passed"
