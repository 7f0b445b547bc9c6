#!/usr/bin/env bash
# End to end, as a user installs it: the Debian package is built with CPack, reviewed by
# lintian, unpacked into a scratch root (dpkg -x) and its executable run from there, headless.
# It must find its shipped profile and its read-only layer in the unpacked data folder, with no
# source or build tree, and tell one version everywhere. Exits 77 (skipped) where the Debian
# tools are missing.
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "SKIP: no $tool"; exit 77; }
done
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_workdir

cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" >cpack.log 2>&1 || { cat cpack.log; fail "cpack failed"; }
deb=$(echo pkg/kestrovan_*.deb)
[ -f "$deb" ] || fail "no package in pkg/"
dpkg-deb -f "$deb" Depends | grep -q 'libsdl2-2.0-0' || fail "the package does not depend on SDL2"
dpkg-deb -f "$deb" Depends | grep -q 'fonts-dejavu-core' || fail "the package does not depend on its font"
dpkg-deb -f "$deb" Depends | grep -q 'fonts-dejavu-extra' || fail "the package does not depend on the dialogs' condensed font"
dpkg-deb -f "$deb" Recommends | grep -q 'xdg-utils, .*www-browser' || fail "the package does not recommend what opens its help"
# A maintainer's review: no error and no warning.
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning --info "$deb" >lintian.txt 2>&1 || { cat lintian.txt; fail "lintian"; }
fi
dpkg -x "$deb" fs
exe=fs/usr/bin/kestrovan
[ -x "$exe" ] || fail "no /usr/bin/kestrovan in the package"
for module in kestrovan-watch kestrovan-atk; do
  [ -f "fs/usr/lib/kestrovan/accessibility/$module.so" ] || fail "no $module.so in the package"
done

# The desktop's view of the program: entry, metainfo, icons and manual page.
desktop=fs/usr/share/applications/org.velquor.Kestrovan.desktop
metainfo=fs/usr/share/metainfo/org.velquor.Kestrovan.metainfo.xml
grep -qx 'Exec=kestrovan' "$desktop" || fail "the desktop entry does not start kestrovan"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$metainfo" >appstream.log 2>&1 || { cat appstream.log; fail "appstreamcli validate"; }
fi
for size in 16 32 48 128 256; do
  icon=fs/usr/share/icons/hicolor/${size}x${size}/apps/org.velquor.Kestrovan.png
  [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "no ${size}x${size} icon"
done
if command -v man >/dev/null; then
  MANWIDTH=80 man --warnings -l fs/usr/share/man/man1/kestrovan.1.gz >man.txt 2>man.err || fail "man -l"
  [ ! -s man.err ] || { cat man.err; fail "the manual page has warnings"; }
  for section in OPTIONS SCRIPTS KEYS "EXIT STATUS" ENVIRONMENT FILES "REPORTING BUGS"; do
    grep -q "^$section" man.txt || fail "no $section in the manual"
  done
  grep -q -- '--save-profile' man.txt || fail "the manual lacks --save-profile"
fi

# One version: the About box's is the one --version tells and the package, the changelog,
# the manual page, the metainfo and the help documents carry (the package's with Debian's ~
# before the letter).
version=$("$exe" --version | sed -n '1s/^kestrovan (Velquor Kestrovan) //p')
[ -n "$version" ] || fail "--version says: $("$exe" --version)"

# The layer holds what the build tree's layer holds: res/layer's files, the version filled in.
if [ -d "$build/share/kestrovan/layer" ]; then
  diff -r "$build/share/kestrovan/layer" fs/usr/share/kestrovan/layer || fail "the layer differs from the build tree's"
fi
if [ -d "$source/res/layer" ]; then
  (cd "$source/res/layer" && find . -type f) | while read -r file; do
    sed "s/@KV_VERSION@/$version/g" "$source/res/layer/$file" \
      | cmp -s - "fs/usr/share/kestrovan/layer/$file" || fail "the layer lacks $file of $version"
  done
fi
for document in fs/usr/share/kestrovan/layer/Windows/*.htp; do
  grep -qF "Velquor Kestrovan $version." "$document" || fail "${document##*/} is not of $version"
done
debian_version=$(echo "$version" | sed -E 's/([0-9])([a-z]+)$/\1~\2/')
[ "$(dpkg-deb -f "$deb" Version)" = "$debian_version" ] || fail "the package is $(dpkg-deb -f "$deb" Version), not $debian_version"
[ "$(dpkg-parsechangelog -l "$source/dist/changelog" -S Version)" = "$debian_version" ] || fail "the changelog's latest entry is not $debian_version"
zcat fs/usr/share/man/man1/kestrovan.1.gz | head -n1 | grep -qF "\"Velquor Kestrovan $version\"" || fail "the manual page is not of $version"
grep -qF "<release version=\"$version\"" "$metainfo" || fail "the metainfo's release is not $version"
printf 'wait 100\nkey alt+/\ndump about.json\n' >about.txt
env -u DISPLAY -u WAYLAND_DISPLAY "$exe" --root "$work/device-about" --device handheld --script about.txt \
  || fail "the About script exited $?"
grep -qF "\"text\": \" $version\"" about.json || fail "the About box does not show $version"
help=$("$exe" -h) || fail "-h exited $?"
[ "$help" = "$("$exe" --help)" ] || fail "-h is not --help"

# Every option --help lists is in the manual and in the README's table.
for option in $(echo "$help" | grep -oE '^  --[a-z-]+'); do
  [ ! -f man.txt ] || grep -q -- "$option" man.txt || fail "the manual lacks $option"
  grep -qE -- "^\| \`$option[\` ]" "$source/README.md" || fail "the README's options table lacks $option"
done

# The shipped profile by name, from the unpacked data folder: the handheld's battery level.
[[ $help == *"profiles (--device NAME) in $work/fs/usr/share/kestrovan/profiles: handheld"* ]] \
  || fail "--help does not list the unpacked profiles: $(echo "$help" | tail -n1)"
env -u DISPLAY -u WAYLAND_DISPLAY "$exe" --device handheld --root "$work/device" \
  --screenshot shot.png --dump-ui ui.json || fail "the handheld run exited $?"
[ "$(identify -format '%wx%h' shot.png)" = 640x240 ] || fail "the screenshot is not 640x240"
percent=$(sed -n 's/.*"batteryLifePercent": *\([0-9]*\).*/\1/p' fs/usr/share/kestrovan/profiles/handheld.json)
grep -q "\"$percent%\"" ui.json || fail "the Power page does not show the handheld's $percent% battery"

# Help (Alt, Left to "Help", Down, Enter) resolves to the unpacked copy's own document.
printf 'wait 100\nkey alt\nkey left\nkey down\nkey enter\ndump help.json\n' >help.txt
env -u DISPLAY -u WAYLAND_DISPLAY "$exe" --root "$work/device-help" --script help.txt \
  || fail "the help script exited $?"
grep -qF "\"$work/fs/usr/share/kestrovan/layer/Windows/kestrovan_en.htp\"" help.json \
  || fail "the help request did not resolve to the unpacked document"

# The storage cards are judged by the unpacked copy's own media module.
echo 'tap 90 102' >cards.txt
LD_DEBUG=files env -u DISPLAY -u WAYLAND_DISPLAY "$exe" --root "$work/device-cards" \
  --script cards.txt 2>cards.txt.log || fail "the storage cards script exited $?"
grep -qF "file=$work/fs/usr/lib/kestrovan/device/kestrovan-media.so" cards.txt.log \
  || fail "the storage cards did not load the unpacked media module"

# A file in the layer is seen beneath the device's root: settings there (Czech) are read
# when the root has none.
mkdir -p fs/usr/share/kestrovan/layer/Windows
{ printf '\x02'; head -c 83 /dev/zero; } >fs/usr/share/kestrovan/layer/Windows/Kestrovan.cfg
env -u DISPLAY -u WAYLAND_DISPLAY "$exe" --device handheld --root "$work/device2" \
  --screenshot czech.png --dump-ui czech.json || fail "the layered run exited $?"
grep -q '"Zdroj energie"' czech.json || fail "the layer's settings were not read"
# The package as shipped again: an exit that finds the layer's file holding its settings
# already leaves the root without one.
rm fs/usr/share/kestrovan/layer/Windows/Kestrovan.cfg

# A device root that cannot be made is a plain error, not a crash.
touch plain-file
if "$exe" --root "$work/plain-file/root" --screenshot x.png 2>root.err; then fail "a root under a file was accepted"; else code=$?; fi
[ "$code" = 2 ] || fail "a root under a file exited $code, not 2"
grep -q 'cannot create the device root' root.err || fail "the error does not say what failed: $(cat root.err)"

# What this machine reports, saved by the installed copy, replays as a device. Where it can,
# the save runs in a process namespace of its own, so that it sees its own few processes
# rather than however many the host has at that moment.
own_processes=()
if unshare --user --map-root-user --pid --fork --mount-proc true 2>/dev/null; then
  own_processes=(unshare --user --map-root-user --pid --fork --mount-proc)
fi
"${own_processes[@]}" "$exe" --root "$work/device3" --save-profile host.json || fail "--save-profile exited $?"
env -u DISPLAY -u WAYLAND_DISPLAY "$exe" --device "$work/host.json" --root "$work/device3" \
  --screenshot replay.png || fail "the saved profile did not load"
# The desktop entry's command, on a desktop whose PATH has the unpacked bin/, opens the window.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  start_xvfb 1600x800
  command=$(sed -n 's/^Exec=//p' "$desktop")
  PATH="$work/fs/usr/bin:$PATH" XDG_DATA_HOME="$work/xdg" $command >app.log 2>&1 &
  app=$!
  pids+=($app)
  timeout 60 xdotool search --sync --name '^Velquor Kestrovan$' >/dev/null \
    || fail "the desktop entry's command opened no window"
  kill -TERM "$app"
  wait "$app" || fail "the program exited $? after the quit request"
  [ "$(stat -c %s "$work/xdg/kestrovan/root/Windows/Kestrovan.cfg")" = 84 ] || fail "no settings saved"
fi
echo "package: 1 passed, 0 failed"
