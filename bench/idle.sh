#!/usr/bin/env bash
# Idle cost of the real SDL window under Xvfb on the real clock: CPU over a quiet minute
# (target under 0.1 % of a core) and peak resident memory (target under 25 MB).
# Usage: bench/idle.sh build/kestrovan [seconds]
set -euo pipefail
exe=$(realpath "$1")
seconds=${2:-60}
work=$(mktemp -d)
trap 'kill $app $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x480x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
"$exe" --root "$work/root" >/dev/null 2>&1 &
app=$!
sleep 3  # let it start and settle
ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep "$seconds"
after=$(ticks)
hwm=$(awk '/VmHWM/ {print $2}' "/proc/$app/status")
awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" -v hwm="$hwm" 'BEGIN {
  printf "idle CPU over %d s: %.3f %% of a core\n", s, 100 * t / hz / s
  printf "peak RSS: %.1f MB\n", hwm / 1024
}'
