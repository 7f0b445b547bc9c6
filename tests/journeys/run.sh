#!/usr/bin/env bash
# Plays one journey both ways: first headless as a twin (--script on the virtual clock), whose
# screenshots and UI dumps are checked against the journey's expectations; then in the real SDL
# window under a virtual X server, driven with xdotool, where every look must show the same
# pixels as the twin's screenshot.
#
#   run.sh EXE JOURNEY [both|twin]      (without arguments: lists the journeys)
#
# A journey is a script (see the README's script language) whose "#:" lines speak to this
# runner; the program itself reads them as comments:
#   #: device FILE|host        where the facts come from (default: the handheld profile)
#   #: child NAME              a child process called NAME runs beside the program; the runs
#                              then happen in a small process namespace of their own, so the
#                              Processes page lists only bash (its first process, which the
#                              host refuses to end), NAME and the program
#   #: look NAME [X Y W H]     the screen (or that part of it) is seen here: the twin writes
#                              NAME.png and NAME.json, the window must come to show the same
#   #: expect NAME JQ          JQ (with the words of journey.jq) holds on the twin's NAME.json
#   #: pixel NAME X Y RRGGBB   the twin's NAME.png has that colour at device pixel X, Y (and
#                              so, by the look, has the window)
#   #: browsed TEXT            in the window run, the browser was asked to open a file ending
#                              in TEXT (the runs find a stub browser on PATH, which records
#                              what it is asked to open; the twin only records such requests,
#                              in its dumps)
#   #: file PATH BYTES         when the run has ended, the device file PATH has BYTES bytes
#   #: restart                 the run has ended (the journey exits the program before this);
#                              the program is started again on the same device root
# Each run of the program must end with exit status 0. Exit status 77: the journey cannot be
# played here (a child without process namespaces).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [ $# -lt 2 ]; then
  echo "usage: $0 EXE JOURNEY [both|twin]; the journeys:"
  for j in "$here"/*.journey; do echo "  ${j#"$PWD"/}"; done
  [ $# -eq 0 ]
  exit
fi
exe=$(realpath "$1")
journey=$(realpath "$2")
mode=${3:-both}
# shellcheck source=tests/e2e/lib.sh
source "$here/../e2e/lib.sh"
source_root=$(cd "$here/../.." && pwd)
name=$(basename "$journey" .journey)

work=$(mktemp -d)
keep_work=${KV_JOURNEY_KEEP:-}
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ -n "$keep_work" ]; then echo "journey $name: files kept in $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

step="start"
fail() {
  echo "FAIL: journey $name, $step: $*" >&2
  exit 1
}

# --- reading the journey -------------------------------------------------------------------

device="$source_root/profiles/handheld.json"
child=""
segments=1
while IFS= read -r line; do
  read -r -a w <<<"$line" || true
  [ "${w[0]:-}" = "#:" ] || continue
  case "${w[1]:-}" in
    device) [ "${w[2]}" = host ] && device=host || device="$source_root/${w[2]}" ;;
    child) child=${w[2]} ;;
    restart) segments=$((segments + 1)) ;;
    look | expect | pixel | browsed | file) ;;
    *) step="reading"; fail "unknown directive: $line" ;;
  esac
done <"$journey"

# The lines of segment $1 (from 1), each as the journey has it.
segment_lines() {
  awk -v want="$1" 'BEGIN { n = 1 }
    /^#:[ \t]+restart/ { n++; next }
    n == want { print }' "$journey"
}

# --- the device's surroundings ---------------------------------------------------------------

mkdir -p "$work/bin"
if [ -n "$child" ]; then
  if ! unshare --user --map-root-user --pid --fork --mount-proc -- true 2>/dev/null; then
    echo "SKIP: journey $name needs a process namespace (unshare --user --pid), which this" \
      "machine does not allow" >&2
    exit 77
  fi
  cp "$(command -v sleep)" "$work/bin/$child"
fi
# The program's shell opens documents with the desktop's opener; this one only writes down its
# arguments, one a line, so that no journey starts a real browser.
for opener in xdg-open sensible-browser x-www-browser; do
  cat >"$work/bin/$opener" <<EOF
#!/bin/sh
for a in "\$@"; do printf '%s\n' "\$a"; done >>"$work/browsed.txt"
EOF
  chmod +x "$work/bin/$opener"
done

# Runs the program with its options in the journey's surroundings, in the foreground.
launch() {
  if [ -n "$child" ]; then
    unshare --user --map-root-user --pid --fork --mount-proc -- bash -c '
      child=$1; shift
      "$child" 600 &
      # The program starts once the child runs its own program: until then it is a copy of
      # this shell, and the Processes page would list it as bash.
      for _ in $(seq 2000); do [ "$(readlink /proc/$!/exe)" = "$child" ] && break; sleep 0.01; done
      "$@"; status=$?
      kill $! 2>/dev/null
      exit $status' launch "$work/bin/$child" "$exe" "$@"
  else
    "$exe" "$@"
  fi
}

# The host's process number of the program started by the launch whose number is $1.
program_pid() {
  local p c
  local todo=("$1")
  while [ ${#todo[@]} -gt 0 ]; do
    p=${todo[0]}
    todo=("${todo[@]:1}")
    [ "$(readlink "/proc/$p/exe" 2>/dev/null)" = "$exe" ] && { echo "$p"; return 0; }
    for c in $(cat /proc/"$p"/task/*/children 2>/dev/null); do todo+=("$c"); done
  done
  return 1
}

check_files() {  # segment root
  local line path bytes size
  while IFS= read -r line; do
    read -r -a w <<<"$line" || true
    [ "${w[0]:-}" = "#:" ] && [ "${w[1]:-}" = file ] || continue
    path=${w[2]}
    bytes=${w[3]}
    step="after run $1, the file $path"
    [ -f "$2/$path" ] || fail "is missing"
    size=$(stat -c %s "$2/$path")
    [ "$size" = "$bytes" ] || fail "has $size bytes, not $bytes"
  done < <(segment_lines "$1")
}

# --- the twin: headless, on the virtual clock --------------------------------------------------

twin="$work/twin"
mkdir -p "$twin"

# Where the window run leaves the pointer after a tap: out of the window past its bottom left
# corner, which the device sees as a move to the bottom left pixel of its screen.
rest_x=0
rest_y=239

play_twin() {  # segment
  local script="$twin/run$1.script" line
  while IFS= read -r line; do
    read -r -a w <<<"$line" || true
    if [ "${w[0]:-}" = "#:" ] && [ "${w[1]:-}" = look ]; then
      printf 'screenshot %s/%s.png\ndump %s/%s.json\n' "$twin" "${w[2]}" "$twin" "${w[2]}"
    elif [ "${w[0]:-}" = tap ] || [ "${w[0]:-}" = hold ]; then
      # The window's mouse comes to the point before it presses and leaves afterwards; the
      # twin's pointer does the same, so that both see the same hovering.
      printf 'move %s %s\n%s\nmove %s %s\n' "${w[1]}" "${w[2]}" "$line" "$rest_x" "$rest_y"
    else
      printf '%s\n' "$line"
    fi
  done < <(segment_lines "$1") >"$script"
  step="twin run $1"
  local status=0
  (cd "$work" && unset DISPLAY WAYLAND_DISPLAY && export PATH="$work/bin:$PATH" &&
    launch --device "$device" --root "$twin/root" --script "$script") \
    >"$twin/run$1.log" 2>&1 || status=$?
  [ "$status" = 0 ] || fail "exited $status: $(tail -n 3 "$twin/run$1.log")"
  check_files "$1" "$twin/root"
}

check_expectations() {  # twin|window
  local line look expr result
  while IFS= read -r line; do
    read -r -a w <<<"$line" || true
    [ "${w[0]:-}" = "#:" ] || continue
    case "${w[1]}" in
      expect)
        [ "$1" = twin ] || continue
        look=${w[2]}
        expr=$(sed -E 's/^#:[[:space:]]+expect[[:space:]]+[^[:space:]]+[[:space:]]+//' <<<"$line")
        step="look $look, expecting $expr"
        [ -f "$twin/$look.json" ] || fail "the twin took no look called $look"
        result=$(jq -L "$here" "include \"journey\"; $expr" "$twin/$look.json" 2>&1) \
          || fail "jq: $result"
        [ "$result" = true ] || fail "it is $result"
        ;;
      pixel)
        [ "$1" = twin ] || continue
        look=${w[2]}
        step="look $look, pixel ${w[3]},${w[4]}"
        [ -f "$twin/$look.png" ] || fail "the twin took no look called $look"
        result=$(convert "$twin/$look.png" -format "%[hex:p{${w[3]},${w[4]}}]" info: | cut -c1-6)
        [ "$result" = "${w[5]^^}" ] || fail "it is $result, not ${w[5]}"
        ;;
      browsed)
        [ "$1" = window ] || continue
        step="the help request"
        # The browser is started and not waited for; it may still be on its way.
        local deadline=$((SECONDS + 5))
        until grep -q -- "${w[2]}\$" "$work/browsed.txt" 2>/dev/null; do
          [ $SECONDS -lt $deadline ] \
            || fail "the browser was not asked to open ...${w[2]} (it got: $(cat "$work/browsed.txt" 2>/dev/null))"
          sleep 0.1
        done
        ;;
    esac
  done <"$journey"
}

# --- the window: SDL under Xvfb, driven by xdotool ---------------------------------------------

scale=2
window=""
app=""

start_display() {
  step="starting the X server"
  start_xvfb 1600x800
}

start_window() {  # segment
  step="window run $1, starting"
  (cd "$work" && export PATH="$work/bin:$PATH" XDG_CACHE_HOME="$work/cache" &&
    launch --device "$device" --root "$work/window/root" --scale "$scale") >>"$work/window$1.log" 2>&1 &
  app=$!
  pids+=("$app")
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Velquor Kestrovan$' | head -n1) \
    || fail "no window titled Velquor Kestrovan"
  xdotool windowfocus --sync "$window" || fail "cannot focus the window"
}

# xdotool's name for a key of the script language.
xkey() {
  local part out=() IFS=+
  for part in $1; do
    case "$part" in
      enter | return) out+=(Return) ;;
      esc | escape) out+=(Escape) ;;
      tab) out+=(Tab) ;;
      space) out+=(space) ;;
      backspace) out+=(BackSpace) ;;
      delete) out+=(Delete) ;;
      up) out+=(Up) ;;
      down) out+=(Down) ;;
      left) out+=(Left) ;;
      right) out+=(Right) ;;
      home) out+=(Home) ;;
      end) out+=(End) ;;
      pageup) out+=(Prior) ;;
      pagedown) out+=(Next) ;;
      f[0-9] | f1[0-2]) out+=("F${part#f}") ;;
      alt) out+=(Alt_L) ;;
      /) out+=(slash) ;;
      *) out+=("$part") ;;
    esac
  done
  echo "${out[*]}"
}

# A modifier alone is pressed as itself; with a key it is the key's modifier.
press_key() {
  local k
  k=$(xkey "$1")
  k=${k/#Alt_L+/alt+}
  xdotool key --clearmodifiers "$k"
}

# The middle of a device pixel, in the window.
at() { echo $(($1 * scale + scale / 2)) $(($2 * scale + scale / 2)); }

# Taps at the device pixel, then takes the pointer out of the window past its bottom left
# corner (the window lies at the top left of the X screen), where the device sees it on the
# taskbar's empty edge, so that no tooltip starts from a pointer left hovering.
tap() {  # x y button
  xdotool mousemove --window "$window" $(at "$1" "$2") click "$3" mousemove 0 799
}

capture() {  # file
  import -window "$window" png:- 2>/dev/null | convert png:- -sample "$((100 / scale))%" "$1"
}

differing_pixels() {  # a b [x y w h]
  local crop=()
  [ -z "${6:-}" ] || crop=(-crop "${5}x${6}+${3}+${4}" +repage)
  convert "$1" "${crop[@]}" "$work/a.png"
  convert "$2" "${crop[@]}" "$work/b.png"
  compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 || true
}

# Waits until the window shows what the twin saw at the look.
look() {  # name [x y w h]
  local seen=$1 diff="" deadline=$((SECONDS + 15))
  shift
  step="look $seen in the window"
  while :; do
    capture "$work/window/$seen.png"
    diff=$(differing_pixels "$work/window/$seen.png" "$twin/$seen.png" "$@")
    [ "$diff" = 0 ] && return 0
    [ $SECONDS -ge $deadline ] && break
    sleep 0.1
  done
  KV_JOURNEY_KEEP=${keep_work:-yes}
  keep_work=$KV_JOURNEY_KEEP
  fail "$diff pixels differ from the twin's (window/$seen.png against twin/$seen.png)"
}

wait_for_end() {  # segment
  local status=0 deadline=$((SECONDS + 15)) pid switched_off=""
  step="window run $1, ending"
  while kill -0 "$app" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
    # A run the journey does not end itself ends as the twin's does, switched off.
    if [ -z "$switched_off" ] && [ $((deadline - SECONDS)) -le 12 ] && pid=$(program_pid "$app"); then
      kill -TERM "$pid"
      switched_off=yes
    fi
    sleep 0.1
  done
  kill -0 "$app" 2>/dev/null && fail "the program did not end"
  wait "$app" || status=$?
  [ "$status" = 0 ] || fail "the program exited $status: $(tail -n 3 "$work/window$1.log")"
}

play_window() {  # segment
  local line n=0
  start_window "$1"
  while IFS= read -r line; do
    n=$((n + 1))
    line=${line%%[[:space:]]#[[:space:]]*}
    read -r -a w <<<"$line" || true
    [ ${#w[@]} -gt 0 ] || continue
    step="window run $1, line $n: ${w[*]}"
    case "${w[0]}" in
      "#:") [ "${w[1]}" = look ] && look "${w[@]:2}" ;;
      "#"*) ;;
      tap) tap "${w[1]}" "${w[2]}" 1 ;;
      hold) tap "${w[1]}" "${w[2]}" 3 ;;
      move) xdotool mousemove --window "$window" $(at "${w[1]}" "${w[2]}") ;;
      key) press_key "${w[1]}" ;;
      type) xdotool type --delay 20 "${line#*type }" ;;
      wait) sleep "$(awk -v ms="${w[1]}" 'BEGIN { printf "%.3f", ms / 1000 }')" ;;
      close) kill -TERM "$(program_pid "$app")" ;;
      *) fail "the window runner cannot play this" ;;
    esac
  done < <(segment_lines "$1")
  wait_for_end "$1"
  check_files "$1" "$work/window/root"
}

# --- the journey ------------------------------------------------------------------------------

if [ "$mode" != window ]; then
  for s in $(seq "$segments"); do play_twin "$s"; done
  check_expectations twin
fi
if [ "$mode" != twin ]; then
  [ -n "$(ls "$twin"/*.png 2>/dev/null)" ] || { step="window"; fail "no twin to compare with"; }
  mkdir -p "$work/window"
  rm -f "$work/browsed.txt"
  start_display
  for s in $(seq "$segments"); do play_window "$s"; done
  check_expectations window
fi
echo "journey $name: passed ($mode)"
