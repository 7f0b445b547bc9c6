#!/usr/bin/env bash
# The README's pictures, made by the program itself: the handheld profile's pages, menus and
# dialogs, each taken by a headless run following a script.
#
#   tools/screenshots.sh EXE [OUT_DIR]      (default OUT_DIR: docs/)
set -euo pipefail

exe=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$(realpath -m "${2:-$here/docs}")
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One picture: its file name under OUT_DIR, then the script lines that lead to it from a fresh
# start of the program on the handheld.
shot() {
  local name=$1
  shift
  {
    printf '%s\n' "$@"
    printf 'screenshot %s\n' "$out/$name.png"
  } >"$work/$name.script"
  rm -rf "$work/root"
  env -u DISPLAY -u WAYLAND_DISPLAY "$exe" --device "$here/profiles/handheld.json" \
    --root "$work/root" --script "$work/$name.script" \
    || { echo "screenshots: $name failed" >&2; exit 1; }
  echo "$out/$name.png"
}

# The README's first picture: the program as it starts, on the Power page.
shot screenshot
# The tree's categories, from the top.
shot page-power
shot page-system 'tap 80 68'
shot page-memory 'tap 80 85'
shot page-storage-cards 'tap 90 102'
shot page-local-settings 'tap 90 119'
shot page-processes 'tap 80 136'
shot page-power-czech 'tap 168 12'
shot menu-settings 'tap 100 12'
shot terminate-confirm 'tap 80 136' 'tap 250 172' 'tap 292 12'
shot options 'tap 100 12' 'tap 110 98' 'key tab' 'key tab' 'key right'
shot about 'tap 150 12' 'tap 160 52'
shot colours 'tap 100 12' 'tap 100 75'
# The list's background button opens the picker; a tap on a basic colour chooses a blue.
shot picker 'tap 100 12' 'tap 100 75' 'tap 378 143' 'tap 171 82'
