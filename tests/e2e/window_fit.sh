#!/usr/bin/env bash
# End to end with a display: without --scale the window takes the largest whole scale that
# fits well inside the desktop (with it, the scale it says), and it carries the program's
# title and icon (the desktop entry's StartupWMClass names its class).
set -euo pipefail
exe=$(realpath "$1")
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_workdir

# desktop size, the window size the 640 x 240 screen gets on it, and options
cases=("2600x1000 1920x720" "1000x700 640x240" "2600x1000 1280x480 --scale 2")
for case in "${cases[@]}"; do
  read -r desktop expected options <<<"$case"
  start_xvfb "$desktop"

  # shellcheck disable=SC2086 # the options are words
  "$exe" --root "$work/root" $options >"$work/app.log" 2>&1 &
  app=$!
  pids+=($app)
  window=$(timeout 20 xdotool search --sync --name '^Velquor Kestrovan$' | head -n1) \
    || fail "no window titled Velquor Kestrovan on $desktop"
  size=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
  [ "$size" = "$expected" ] || fail "on a $desktop desktop the window is $size, not $expected"
  # The icon is given just after the window opens. It is read whole: grep -q would leave xprop
  # writing the larger icons into a closed pipe.
  for _ in $(seq 100); do
    icon=$(xprop -id "$window" _NET_WM_ICON)
    grep -q 'Icon (32 x 32)' <<<"$icon" && break
    sleep 0.1
  done
  grep -q 'Icon (32 x 32)' <<<"$icon" || fail "the window has no 32x32 icon"
  xprop -id "$window" WM_CLASS | grep -q '"kestrovan"' || fail "the window's class is not kestrovan"

  kill -TERM "$app"
  wait "$app" || fail "the program exited $? after the quit request"
  kill "$xvfb"
  wait "$xvfb" 2>/dev/null || true
  rm -f "$work/display"
done
echo "window_fit: 1 passed, 0 failed"
