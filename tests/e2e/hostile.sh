#!/usr/bin/env bash
# End to end in unfriendly surroundings: device roots that cannot be used, no display at all,
# scripts past their bounds, another user's settings file, --screen beside a profile. Each run
# must end by itself, with its exit status and one clear line.
set -euo pipefail
exe=$(realpath "$1")
profile=$(realpath "$2")
work=$(mktemp -d)
chmod 755 "$work"
trap 'chmod -R u+rwX "$work" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER

# A command prefix running as another user: as root, the nobody account (where permission
# bits bind); otherwise this user, whom they bind already. The other user runs a copy of the
# executable, since the build folder may be closed to it.
other_user=0
as_other=(env)
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  other_user=1
  as_other=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$work/home")
fi
cp "$exe" "$work/kestrovan"
chmod 755 "$work/kestrovan"

# expect CODE PATTERN COMMAND...: the command ends within 20 s with CODE, and its errors say
# PATTERN.
expect() {
  local code=$1 pattern=$2 got=0
  shift 2
  timeout 20 "$@" >out.txt 2>err.txt || got=$?
  [ "$got" = "$code" ] || fail "'$*' exited $got, not $code: $(cat err.txt)"
  [ -z "$pattern" ] || grep -q -- "$pattern" err.txt || fail "'$*' does not say '$pattern': $(cat err.txt)"
}

# A root that cannot be used: one line naming it and saying why, exit 2, with and without a
# window.
mkdir -p home shared/unwritable shared/unreadable shared/readonly
chmod 777 home shared
chmod 555 shared/unwritable shared/readonly
chmod 000 shared/unreadable
touch a-file
long="$work/$(printf 'n%.0s' $(seq 300))"
bad_roots=("a-file:Not a directory" "/dev/null:Not a directory" "$work/a-file/sub:Not a directory"
           "$long:File name too long")
other_roots=("$work/shared/unwritable/root:Permission denied"
             "$work/shared/unreadable:Permission denied" "$work/shared/readonly:Permission denied")
check_root() {  # executable root:reason [runner...]
  local program=$1 root=${2%%:*} reason=${2#*:}
  shift 2
  for mode in --screenshot=shot.png ""; do
    expect 2 "$reason" "$@" "$program" --root "$root" ${mode:+"${mode%%=*}" "${mode#*=}"}
    grep -qF "device root $root" err.txt || fail "the error does not name $root: $(cat err.txt)"
    [ "$(wc -l <err.txt)" = 1 ] || fail "more than one line for $root: $(cat err.txt)"
  done
}
for r in "${bad_roots[@]}"; do check_root "$exe" "$r" env; done
if [ "$other_user" = 1 ] || [ "$(id -u)" != 0 ]; then
  for r in "${other_roots[@]}"; do check_root "$work/kestrovan" "$r" "${as_other[@]}"; done
fi

# No display: the promised message and exit 1, not a window no one sees; nothing before it
# (no library's complaint about XDG_RUNTIME_DIR).
expect 1 "cannot open a window" env -u XDG_RUNTIME_DIR "$exe" --root "$work/root"
grep -q -- "--screenshot" err.txt || fail "the message does not say how to run without a window"
head -n1 err.txt | grep -q '^kestrovan: cannot open a window' || fail "the message is not first: $(cat err.txt)"

# Scripts: a comment after an action; bounds on the file, the line and the virtual time, with
# the line at fault; a folder is not a script.
printf 'tap 5 5 # the tree\nwait 100 # a moment\n  # a whole line\ntype a#b\n' >comments.txt
expect 0 "" "$exe" --root "$work/root" --script comments.txt
expect 2 "line 1: longer than 4096 bytes" "$exe" --root "$work/root" --script /dev/zero
expect 2 "it is a folder" "$exe" --root "$work/root" --script "$work"
printf 'wait 86400000\n' >day.txt
expect 0 "" "$exe" --root "$work/root" --script day.txt
printf 'wait 86400000\ntap 1 1\nwait 1\n' >past-a-day.txt
expect 2 "line 3: wait: " "$exe" --root "$work/root" --script past-a-day.txt
printf 'wait 1099511627776\n' >years.txt
expect 2 "line 1: wait: " "$exe" --root "$work/root" --script years.txt
for _ in $(seq 80000); do echo "# a comment line"; done >large.txt
expect 2 "past 1048576 bytes" "$exe" --root "$work/root" --script large.txt

# Another user's private settings file (left by a run with sudo, say) is neither read nor
# replaced; the run still ends normally.
if [ "$other_user" = 1 ]; then
  mkdir -p shared/device/Windows
  chmod 777 shared/device shared/device/Windows
  head -c 20 /dev/urandom >shared/device/Windows/Kestrovan.cfg
  chmod 600 shared/device/Windows/Kestrovan.cfg
  cp shared/device/Windows/Kestrovan.cfg theirs.cfg
  expect 0 "" "${as_other[@]}" "$work/kestrovan" --root "$work/shared/device" --screenshot "$work/shared/shot.png"
  cmp -s theirs.cfg shared/device/Windows/Kestrovan.cfg || fail "another user's settings were replaced"
  [ "$(stat -c %u:%a shared/device/Windows/Kestrovan.cfg)" = 0:600 ] || fail "owner or mode changed"
  [ ! -e shared/device/Windows/Kestrovan.cfg.tmp ] || fail "the temporary file was left behind"
fi

# --save-profile never passes a fact it could not read off as none: with descriptors for only
# part of the process list it fails naming the processes, or saves them all; with a /proc
# showing processes only (subset=pid), it fails naming the physical memory.
# A sanitizer's checks need descriptors of their own (it tests memory for readability through a
# pipe, and reports a fault where it cannot make one), so its builds do not try these limits.
if ! ldd "$exe" | grep -q 'libasan'; then
  named=0
  for n in $(seq 10 20); do
    rm -f fds.json
    got=0
    bash -c 'ulimit -n "$1"; exec "$2" --root "$3" --save-profile fds.json' _ "$n" "$exe" \
      "$work/root" 2>err.txt || got=$?
    if [ "$got" = 0 ]; then
      [ "$(jq '.processes | length' fds.json)" -gt 0 ] || fail "ulimit -n $n: saved without processes"
    else
      [ "$got" = 2 ] && [ ! -e fds.json ] && [ "$(wc -l <err.txt)" = 1 ] ||
        fail "ulimit -n $n: exit $got, $(cat err.txt)"
      ! grep -q "cannot read all of the device's processes" err.txt || named=1
    fi
  done
  [ "$named" = 1 ] || fail "too few descriptors never named the processes"
fi
namespace=(unshare --mount --pid --fork)
[ "$(id -u)" = 0 ] || namespace=(unshare --user --map-root-user --mount --pid --fork)
if "${namespace[@]}" true 2>/dev/null; then
  expect 2 "cannot read the device's physical memory" "${namespace[@]}" sh -c \
    'mount -t proc -o subset=pid proc /proc && exec "$0" --root "$1" --save-profile pids.json' \
    "$exe" "$work/root"
  [ ! -e pids.json ] || fail "a profile without physical memory was written"
  # A host name no profile can hold as it is (a tab, an escape, a delete) is saved cleaned.
  uts=(unshare --uts)
  [ "$(id -u)" = 0 ] || uts=(unshare --user --map-root-user --uts)
  expect 0 "" "${uts[@]}" sh -c \
    'python3 -c "import socket; socket.sethostname(\"a\\tb\\033c\\177\")" &&
     exec "$0" --root "$1" --save-profile uts.json' \
    "$exe" "$work/root"
  [ "$(jq -r .name uts.json)" = "a?b?c?" ] || fail "the host name was saved as $(jq .name uts.json)"
else
  echo "hostile: no mount namespace here, the /proc of processes only is not tried"
fi

# A file size limit below the profile's: the save fails saying so, leaving nothing behind.
mkdir -p limited
expect 2 "File too large" bash -c 'ulimit -f 1; exec "$0" --root "$1" --save-profile limited/p.json' \
  "$exe" "$work/root"
[ -z "$(ls -A limited)" ] || fail "a file past the size limit left $(ls -A limited)"

# A small stack limit (ulimit -s): a soft limit is raised as far as the hard one allows, for the
# main thread and every thread after it, and the run goes on; a hard limit below what the run
# takes is said in one line.
for device in host "$profile"; do
  rm -f stack.png
  expect 0 "" bash -c 'ulimit -Ss 64; exec "$0" --root "$1" --device "$2" --screenshot stack.png' \
    "$exe" "$work/root" "$device"
  [ -s stack.png ] || fail "ulimit -Ss 64 --device $device: no screenshot"
done
expect 2 "the stack size limit (ulimit -s) allows 64 KiB" bash -c \
  'ulimit -s 64; exec "$0" --root "$1" --screenshot stack.png' "$exe" "$work/root"
[ "$(wc -l <err.txt)" = 1 ] || fail "ulimit -s 64: $(cat err.txt)"

# Small address spaces: the run succeeds, or says in one line that memory ran short (exit 2);
# below what the libraries need, the loader says so itself (127). Never an abort or a crash.
# A sanitizer's shadow memory needs terabytes of address space, so its builds are not tried.
if ! ldd "$exe" | grep -q 'libasan'; then
  for kb in $(seq 40000 3000 100000); do
    got=0
    bash -c 'ulimit -v "$1"; exec "$2" --root "$3" --screenshot small.png' _ "$kb" "$exe" \
      "$work/root" 2>err.txt || got=$?
    case "$got" in
      0 | 127) ;;
      2) [ "$(wc -l <err.txt)" = 1 ] && grep -q "not enough memory" err.txt ||
           fail "ulimit -v $kb: $(cat err.txt)" ;;
      *) fail "ulimit -v $kb: exit $got, $(cat err.txt)" ;;
    esac
  done
fi

# The command line's screen wins over the profile's.
expect 0 "" "$exe" --root "$work/root" --device "$profile" --screen 800x300 --screenshot big.png
[ "$(identify -format '%wx%h' big.png)" = 800x300 ] || fail "--screen lost to the profile"
echo "hostile: 1 passed, 0 failed"
