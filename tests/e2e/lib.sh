# Shared by the end-to-end scripts (sourced, not run): a scratch folder whose processes and
# files go when the script ends, and a virtual X server to show the SDL window on.

# Makes $work, the current folder from then on, and the exit trap that ends every process in
# $pids and removes $work.
e2e_workdir() {
  work=$(mktemp -d)
  pids=()
  trap e2e_cleanup EXIT
  cd "$work"
  # What the program remembers between starts (its choice of font files) stays in $work too.
  export XDG_CACHE_HOME="$work/cache"
}

e2e_cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}

fail() { echo "FAIL: $*" >&2; exit 1; }

# Starts Xvfb with a screen of SIZE (WxH, default 1600x800) and exports its DISPLAY once it
# answers; its process is $xvfb, also in $pids.
start_xvfb() {
  local size=${1:-1600x800} _
  exec 3>"$work/display"
  # -noreset: a server that resets as its last client leaves refuses connections meanwhile,
  # and the accessibility bus's launcher, the first client of an a11y run, leaves at once.
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  pids+=("$xvfb")
  exec 3>&-
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$work/display")"
}
