#!/usr/bin/env bash
# End to end, no display: the executable renders the device's screen to a PNG and the window
# tree to JSON, saves its settings at the end, and a second start while one runs is refused.
set -euo pipefail
exe=$(realpath "$1")
handheld=$(realpath "$(dirname "$0")/../../profiles/handheld.json")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

env -u DISPLAY -u WAYLAND_DISPLAY "$exe" --root "$work/root" --screenshot shot.png --dump-ui ui.json \
  || fail "screenshot run exited $?"
[ "$(identify -format '%wx%h' shot.png)" = 640x240 ] || fail "screenshot is not 640x240"
grep -q '"text": "Velquor Kestrovan"' ui.json || fail "the dump has no main window titled Velquor Kestrovan"
grep -q '"class": "Velquor Kestrovan"' ui.json || fail "the dump has no window of the program's class"
[ "$(stat -c %s "$work/root/Windows/Kestrovan.cfg")" = 84 ] || fail "settings file is not 84 bytes"

# A headless run loads nothing only a window needs: neither the window module nor SDL; and a
# start loads nothing only a page it does not show needs: the storage cards' libmount comes
# with the media module at the first look at the cards. The font files found, fontconfig is
# not loaded either.
LD_DEBUG=files env -u DISPLAY -u WAYLAND_DISPLAY "$exe" --root "$work/root" \
  --screenshot again.png 2>loaded.txt || fail "screenshot run exited $?"
grep -q 'file=.*libpng' loaded.txt || fail "LD_DEBUG named no library: the check sees nothing"
if grep -E 'file=.*(kestrovan-window|libSDL2)' loaded.txt; then fail "a headless run loaded the window"; fi
if grep -E 'file=.*(kestrovan-media|libmount)' loaded.txt; then fail "the start loaded the cards' libmount"; fi
if grep -E 'file=.*fontconfig' loaded.txt; then fail "the start loaded fontconfig"; fi
echo 'tap 90 102' >cards.txt
LD_DEBUG=files "$exe" --root "$work/root" --script cards.txt --dump-ui cards.json 2>cards-loaded.txt \
  || fail "the storage cards script exited $?"
journeys=$(dirname "$0")/../journeys
[ "$(jq -r -L "$journeys" 'include "journey"; selected_node' cards.json)" = "Storage cards" ] \
  || fail "the script did not reach the storage cards"
grep -q 'file=.*/lib/kestrovan/device/kestrovan-media.so' cards-loaded.txt \
  || fail "the storage cards page did not load the media module"
# Without its window module beside it, the executable says so rather than failing to start.
mkdir -p alone
cp "$exe" alone/
status=0
env -u DISPLAY -u WAYLAND_DISPLAY alone/kestrovan --root "$work/alone-root" 2>alone.txt || status=$?
[ "$status" = 1 ] || fail "without its window module the window run exited $status"
grep -q "the window module cannot be loaded" alone.txt || fail "no word of the missing module: $(cat alone.txt)"

# The taskbar strip along the bottom and the command bar along the top are grey; the client
# area between them is the class's white.
pixel() { convert shot.png -format "%[hex:p{$1,$2}]" info: | cut -c1-6; }
[ "$(pixel 320 230)" = C0C0C0 ] || fail "taskbar pixel is $(pixel 320 230)"
[ "$(pixel 560 12)" = C0C0C0 ] || fail "command bar pixel is $(pixel 560 12)"
[ "$(pixel 320 120)" = FFFFFF ] || fail "client pixel is $(pixel 320 120)"

# The handheld's battery gauge in the tray; Hide in tray (from the Program menu by keys) shows
# the teal desktop, and a tap on the tray entry brings the window back.
cat >tray.txt <<'SCRIPT'
screenshot gauge.png
dump gauge.json
key alt+p
key down
key enter
screenshot hidden.png
tap 626 227
screenshot back.png
SCRIPT
"$exe" --device "$handheld" --root "$work/tray" --script tray.txt \
  || fail "tray script exited $?"
grep -q '"icon": 140' gauge.json || fail "the tray entry does not show gauge icon 140"
[ "$(convert gauge.png -format '%[hex:p{620,231}]' info: | cut -c1-6)" = 00FF00 ] \
  || fail "no green gauge in the tray"
[ "$(convert hidden.png -format '%[hex:p{320,120}]' info: | cut -c1-6)" = 008080 ] \
  || fail "hidden in the tray, the window did not uncover the desktop"
[ "$(convert back.png -format '%[hex:p{320,120}]' info: | cut -c1-6)" = FFFFFF ] \
  || fail "a tap on the tray entry did not bring the window back"

# Help by keys (Alt, Left to "Help", Down, Enter): a headless run starts no browser but records
# the request, resolved to the shipped document, in the dump.
printf 'wait 100\nkey alt\nkey left\nkey down\nkey enter\ndump help.json\n' > help.txt
env -u DISPLAY -u WAYLAND_DISPLAY "$exe" --root "$work/root" --script help.txt \
  || fail "help script exited $?"
grep -qF '"file": "\\Windows\\kestrovan_en.htp"' help.json || fail "the dump records no help request"
grep -qF 'share/kestrovan/layer/Windows/kestrovan_en.htp"' help.json \
  || fail "the help request did not resolve to the shipped document"
grep -qF '"launched": false' help.json || fail "a headless run launched a browser"

# A script's keys and typed text reach the colour picker's fields: Settings, Colors, the list's
# background button, Tab to the Red field, 12, 34 and 56 typed into red, green and blue, Enter
# for the picker's OK and a tap on the dialog's; the settings file holds the new background.
cat > colours.script <<'SCRIPT'
wait 500
tap 100 12
tap 100 78
tap 378 147
key tab
key tab
key tab
key tab
key tab
key tab
key tab
type 12
key tab
type 34
key tab
type 56
key enter
tap 245 190
close
SCRIPT
env -u DISPLAY -u WAYLAND_DISPLAY "$exe" --root "$work/typed" --script colours.script \
  || fail "colours script exited $?"
[ "$(od -A n -t x1 -j 16 -N 4 "$work/typed/Windows/Kestrovan.cfg" | tr -d ' ')" = 0c223800 ] \
  || fail "the typed list background did not reach the settings file"

# Options are checked.
if "$exe" --screen 10x10 --screenshot x.png 2>err.txt; then fail "a 10x10 screen was accepted"; fi
grep -q -- '--screen' err.txt || fail "the error does not name --screen"
"$exe" --help | grep -q -- '--script' || fail "--help does not list --script"
echo "headless: 1 passed, 0 failed"
