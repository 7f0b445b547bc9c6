#!/usr/bin/env bash
# End to end, Help in the desktop's browser: the SDL window under a virtual X server, Help
# chosen by the keys; a stub xdg-open on PATH writes down what it is handed, which must be an
# .html view of the help document in the user's cache folder, and once it has ended no child
# of the program is left. Where Chromium is installed, it renders that view headless, as a
# browser that judges a file by its name: the page must come out as HTML (its elements in the
# DOM, a screenshot unlike the same bytes shown as plain text), not as its tags. The window's
# start reads no Compose table (the program takes no text from SDL), and what it changes in the
# environment for that moment the browser does not inherit. Exits 77 (skipped) without Xvfb
# and xdotool.
set -euo pipefail
exe=$(realpath "$1")
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: no $tool"; exit 77; }
done
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_workdir
document="$(dirname "$exe")/share/kestrovan/layer/Windows/kestrovan_en.htp"
[ -f "$document" ] || fail "no help document at $document"

mkdir bin
cat >bin/xdg-open <<EOF
#!/bin/sh
echo \$\$ >"$work/browser.pid"
printf '%s\n' "\${XCOMPOSEFILE-unset}" "\${DBUS_SESSION_BUS_ADDRESS-unset}" >"$work/environment.txt"
printf '%s\n' "\$#" "\$@" >"$work/browsed.tmp" && mv "$work/browsed.tmp" "$work/browsed.txt"
EOF
chmod +x bin/xdg-open

# The user's Compose table is a pipe: whoever opens it to read lets the writer through.
mkfifo compose
(exec 3>compose && : >compose-read) &
pids+=("$!")

start_xvfb 1600x800
given_bus=${DBUS_SESSION_BUS_ADDRESS-unset}
PATH="$work/bin:$PATH" XDG_CACHE_HOME="$work/cache" XCOMPOSEFILE="$work/compose" "$exe" \
  --device handheld --root "$work/root" --scale 2 >app.log 2>&1 &
app=$!
pids+=("$app")
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Velquor Kestrovan$' | head -n1) \
  || fail "no window titled Velquor Kestrovan"
xdotool windowfocus --sync "$window"
# Alt puts the keyboard on the menu bar, Left wraps round to Help, Down opens it on its first
# item, Help, and Enter chooses it.
for key in alt Left Down Return; do
  xdotool key --window "$window" "$key"
  sleep 0.2
done
for _ in $(seq 200); do [ -s browsed.txt ] && break; sleep 0.1; done
[ -s browsed.txt ] || fail "the browser was not started: $(cat app.log)"
# Help leaves nothing behind: once the browser has ended, the program has no child, finished
# or running.
browser=$(cat browser.pid)
for _ in $(seq 200); do
  state=$(sed -n 's/^State:[[:space:]]*\([A-Z]\).*/\1/p' "/proc/$browser/status" 2>/dev/null || true)
  [ -z "$state" ] || [ "$state" = Z ] && break
  sleep 0.1
done
children=$(cat /proc/"$app"/task/*/children | xargs)
[ -z "$children" ] || fail "the program has children after Help: $(ps -o pid,stat,args -p "${children// /,}" 2>&1)"
kill -TERM "$app"
wait "$app" || fail "the program exited $? after the quit request"

[ ! -e compose-read ] || fail "the window's start read the Compose table"
mapfile -t inherited <environment.txt
[ "${inherited[0]}" = "$work/compose" ] || fail "the browser got XCOMPOSEFILE=${inherited[0]}"
[ "${inherited[1]}" = "$given_bus" ] || fail "the browser got DBUS_SESSION_BUS_ADDRESS=${inherited[1]}"
mapfile -t browsed <browsed.txt
[ "${browsed[0]}" = 1 ] || fail "the browser got ${browsed[0]} arguments: ${browsed[*]:1}"
view=${browsed[1]}
[ "$view" = "$work/cache/kestrovan/help/kestrovan_en.html" ] || fail "the browser got $view"
cmp -s "$view" "$document" || fail "the view $view does not hold the help document"

chromium=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$chromium" ]; then
  echo "help_browser: Chromium is not installed, so its rendering of the view is not checked"
  echo "help_browser: 1 passed, 0 failed"
  exit 0
fi
# Chromium refuses to run as root inside its sandbox.
sandbox=()
[ "$(id -u)" -ne 0 ] || sandbox=(--no-sandbox)
render() {  # FILE MODE...: Chromium's headless rendering of FILE, each run from a fresh profile
  local file=$1 profile
  shift
  profile=$(mktemp -d "$work/chromium.XXXXXX")
  timeout 120 "$chromium" --headless --disable-gpu --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync "${sandbox[@]}" --user-data-dir="$profile" \
    --window-size=800,600 "$@" "file://$file" 2>>chromium.log
}
render "$view" --dump-dom >view-dom.html || fail "Chromium failed: $(tail -n 5 chromium.log)"
grep -q '<h1>Velquor Kestrovan</h1>' view-dom.html || fail "the view was not read as HTML: $(head -c 300 view-dom.html)"
! grep -q '&lt;h1' view-dom.html || fail "the view shows its tags"
render "$view" --screenshot="$work/view.png" >/dev/null || fail "Chromium took no screenshot"
cp "$view" source.txt
render "$work/source.txt" --screenshot="$work/source.png" >/dev/null || fail "Chromium took no screenshot"
differing=$(compare -metric AE view.png source.png null: 2>&1 | awk '{ printf "%d", $1 }' || true)
[ "${differing:-0}" -gt 10000 ] || fail "the view looks like its source as text (${differing:-no} pixels differ)"
[ -z "${KV_HELP_SHOT:-}" ] || cp view.png "$KV_HELP_SHOT"
echo "help_browser: 1 passed, 0 failed"
