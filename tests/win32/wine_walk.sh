#!/usr/bin/env bash
# The program on a second Win32: the Windows build walked under Wine in a virtual X server, the
# same walk on our platform, and the two readings compared. Skipped (77) where the Windows
# build, Wine or Xvfb is missing. Given PICTURES, a folder, it also leaves there a picture of
# each side after each step: wine-NAME.png and ours-NAME.png.
#   wine_walk.sh WINDOWS_DIR OURS_WALK SLEEPER COMPARE [PICTURES]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
windows=$(realpath "$1") ours_walk=$(realpath "$2") host_sleeper=$(realpath "$3")
compare=$(realpath "$4") pictures=${5:+$(realpath -m "$5")}
[ -z "$pictures" ] || export KV_WALK_PICTURES=1

skip() { echo "win32 comparison skipped: $*"; exit 77; }
[ -f "$windows/kestrovan_walk.exe" ] || skip "no Windows build (mingw-w64 is not installed)"
command -v wine >/dev/null || skip "wine is not installed"
command -v Xvfb >/dev/null || skip "Xvfb is not installed"

source "$here/../e2e/lib.sh"
e2e_workdir
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
trap 'wineserver -k 2>/dev/null || true; e2e_cleanup' EXIT
start_xvfb 1024x600
mkdir ours wine

# A fresh prefix, made before anything runs in it.
wineboot -i >wineboot.log 2>&1 || fail "wineboot failed: $(tail -n 3 wineboot.log)"

# The process the walk ends, running before the program lists its processes.
wine "$windows/kv_sleeper.exe" >/dev/null 2>&1 &
sleeper=$!
pids+=("$sleeper")
# Wine's loader becomes the Windows process, which then names its executable.
sleeper_runs() { grep -qs 'kv_sleeper\.exe' "/proc/$sleeper/cmdline"; }
for _ in $(seq 300); do sleeper_runs && break; sleep 0.1; done
sleeper_runs || fail "the sleeper did not start under Wine"

KV_WALK_OUT=$(winepath -w "$work/wine") KV_WALK_PROCESS=kv_sleeper.exe \
  timeout 600 wine "$windows/kestrovan_walk.exe" >wine.log 2>&1 ||
  fail "the program under Wine ended badly ($?): $(tail -n 5 wine.log)"
[ "$(cat wine/walk.result 2>/dev/null)" = done ] ||
  fail "the walk under Wine stopped waiting for $(cat wine/walk.result 2>/dev/null || echo its start)"

"$ours_walk" ours "$host_sleeper" >ours.log 2>&1 ||
  fail "the walk on our platform stopped waiting for $(cat ours/walk.result 2>/dev/null || tail -n 3 ours.log)"

if [ -n "$pictures" ]; then
  mkdir -p "$pictures"
  for reading in wine/*.bmp; do
    name=$(basename "$reading" .bmp)
    convert "$reading" -strip "$pictures/wine-$name.png"
    cp "ours/$name.png" "$pictures/ours-$name.png"
  done
fi

"$compare" ours wine "$here/known_differences.txt"
