#!/usr/bin/env bash
# End to end with a display: the real SDL window under a virtual X server, used with xdotool
# and checked by screenshot; a second start while it runs; the settings file after it is
# switched off.
set -euo pipefail
exe=$(realpath "$1")
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_workdir

start_xvfb 1600x800

"$exe" --root "$work/root" --scale 2 >"$work/app.log" 2>&1 &
app=$!
pids+=($app)
window=$(timeout 20 xdotool search --sync --name '^Velquor Kestrovan$' | head -n1) \
  || fail "no window titled Velquor Kestrovan"

# The window's icon comes in the sizes a desktop shows: 16, 32, 48 and larger.
icon_sizes() {
  xprop -id "$window" _NET_WM_ICON 2>/dev/null | grep -oE 'Icon \([0-9]+ x [0-9]+\):' |
    sed -E 's/Icon \(([0-9]+) x ([0-9]+)\):/\1x\2/' | tr '\n' ' '
}
for _ in $(seq 100); do [ -n "$(icon_sizes)" ] && break; sleep 0.1; done
[ "$(icon_sizes)" = "16x16 32x32 48x48 64x64 128x128 " ] || fail "the window's icon sizes: $(icon_sizes)"

# Scale 2: device pixel (x, y) is screen pixel (2x, 2y).
shot() { import -window "$window" "$1"; }
pixel() { convert "$1" -format "%[hex:p{$2,$3}]" info: | cut -c1-6; }
wait_for_pixel() {  # file x y colour
  for _ in $(seq 50); do
    shot "$1"
    [ "$(pixel "$1" "$2" "$3")" = "$4" ] && return 0
    sleep 0.1
  done
  fail "pixel $2,$3 is $(pixel "$1" "$2" "$3"), not $4"
}
wait_for_pixel first.png 640 460 C0C0C0   # the taskbar
[ "$(pixel first.png 1120 24)" = C0C0C0 ] || fail "no command bar"
[ "$(pixel first.png 640 240)" = FFFFFF ] || fail "no white client area"

# A tap made as the window gets the focus back while the program is busy (stopped here, as a
# loaded machine may hold it) reaches the device once it runs again: it opens the Program menu.
root_window=$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
kill -STOP "$app"
xdotool windowfocus --sync "$root_window" windowfocus --sync "$window"
xdotool mousemove --window "$window" 61 25 click 1
kill -CONT "$app"
wait_for_pixel menu.png 200 88 C0C0C0
xdotool key --window "$window" Escape
wait_for_pixel closed.png 200 88 FFFFFF

# A tap and Alt+F4 leave it running.
xdotool mousemove --window "$window" 640 240 click 1
xdotool key --window "$window" alt+F4
sleep 0.5
kill -0 "$app" || fail "the program ended after Alt+F4"

# Hovering the tray's entry with the mouse shows its tip, pale yellow, just above the taskbar.
xdotool mousemove --window "$window" 1252 454
wait_for_pixel tip.png 1200 426 FFFFE1
xdotool mousemove --window "$window" 640 240

# Resizing the window resizes the device's screen: the taskbar follows the new bottom.
xdotool windowsize "$window" 1600 600
wait_for_pixel resized.png 1500 580 C0C0C0
[ "$(pixel resized.png 1500 300)" = FFFFFF ] || fail "the window did not follow the screen"

# A resize far past the largest window is held at the largest (8192 each way).
xdotool windowsize "$window" 32767 32767
sleep 0.5
kill -0 "$app" || { cat "$work/app.log" >&2; fail "the program ended after a huge resize"; }
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" -le 8192 ] && [ "$HEIGHT" -le 8192 ] || fail "the window grew to ${WIDTH}x${HEIGHT}"
xdotool windowsize "$window" 1600 600

# A second start on the same device is refused with the message, exit code 0.
env -u DISPLAY "$exe" --root "$work/root" --screenshot second.png --dump-ui second.json \
  || fail "the second copy exited $?"
grep -q 'Velquor Kestrovan is already running' second.json \
  || { kill -0 "$app" || echo "the first copy had ended" >&2; cat "$work/app.log" >&2; fail "no already-running message"; }
# So is one that names the root another way, with another runtime folder or none usable.
ln -s "$work/root" "$work/link"
for runtime in "$work" /nonexistent; do
  (cd / && env -u DISPLAY XDG_RUNTIME_DIR="$runtime" "$exe" --root "${work#/}/link/../root/" \
     --screenshot "$work/third.png" --dump-ui "$work/third.json") || fail "the third copy exited $?"
  grep -q 'Velquor Kestrovan is already running' third.json || fail "a copy ran beside the first"
done

# Switching the device off (SIGTERM arrives as a quit request) saves the settings.
kill -TERM "$app"
wait "$app" || fail "the program exited $? after the quit request"
[ "$(stat -c %s "$work/root/Windows/Kestrovan.cfg")" = 84 ] || fail "settings file is not 84 bytes"
# Closing the terminal that started it (SIGHUP) is a quit request too.
rm "$work/root/Windows/Kestrovan.cfg"
"$exe" --root "$work/root" --scale 2 >"$work/app2.log" 2>&1 &
app=$!
pids+=($app)
timeout 20 xdotool search --sync --name '^Velquor Kestrovan$' >/dev/null || fail "no second window"
kill -HUP "$app"
wait "$app" || fail "the program exited $? after a hang-up"
[ "$(stat -c %s "$work/root/Windows/Kestrovan.cfg")" = 84 ] || fail "no settings saved after a hang-up"
echo "sdl_window: 1 passed, 0 failed"
