#!/usr/bin/env bash
# Builds the Debian package from a configured build folder, has lintian
# check it (no error, no warning), unpacks it into a throwaway root, checks
# its desktop entry and metadata with their validators, its changelog and
# manual page against the programs, runs the installed game headless and the
# installed level tool's check from there, with no options, and opens the
# installed game's window on a virtual X server to read its class and icon.
# Usage: scripts/package_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "${1:?usage: package_test.sh BUILD_DIR}" && pwd)"
source="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
xvfb=""
game=""
cleanup() {
  [ -z "$game" ] || kill "$game" 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null
deb=$(ls "$work"/out/*.deb)
echo "package: $(basename "$deb")"
dpkg-deb --field "$deb" Package Version Depends
# Errors and warnings fail; lintian's notes of information do not.
if ! lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1; then
  echo "lintian finds errors or warnings:"; grep -v 'running with root privileges' "$work/lintian"; exit 1
fi
dpkg-deb -x "$deb" "$work/root"

desktop-file-validate "$work/root/usr/share/applications/com.qorta.vimbrel.desktop"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/com.qorta.vimbrel.metainfo.xml"
for size in 32 48 64 128 256 512; do
  test -s "$work/root/usr/share/icons/hicolor/${size}x${size}/apps/com.qorta.vimbrel.png"
done
# The changelog's latest entry is this version, and the manual page names every option.
version=$(dpkg-deb --field "$deb" Version)
logged=$(dpkg-parsechangelog -l "$source/packaging/changelog" -S Version)
[ "$logged" = "$version" ] || { echo "packaging/changelog's latest entry is $logged, the package $version"; exit 1; }
game_bin="$work/root/usr/games/vimbrel"
for option in $("$game_bin" --help | grep -o -- '--[a-z-]*' | sort -u); do
  zcat "$work/root/usr/share/man/man6/vimbrel.6.gz" | sed 's/\\-/-/g' | grep -q -- "$option" ||
    { echo "the manual page vimbrel(6) does not name $option"; exit 1; }
done

"$game_bin" --version
# A few seconds of the installed game: it must find its own resources and reach the main menu.
HOME="$work/home" XDG_DATA_HOME="" "$game_bin" --headless --frames 180 --trace "$work/trace" 2>"$work/err"
grep -q '"name":"mainMenu"' "$work/trace" || { echo "the installed game did not reach the main menu"; cat "$work/err"; exit 1; }
grep -q "\"resources\":\"$work/root/usr/share/games/vimbrel\"" "$work/trace" ||
  { echo "the installed game did not take the installed resources:"; grep folders "$work/trace"; exit 1; }
test -s "$work/home/.local/share/vimbrel/levelDesignFile.json"
"$work/root/usr/games/vimbrel-levels" check >"$work/check"
tail -n 1 "$work/check"

# The window, on the virtual X server :19 (started here unless one runs):
# its class is the desktop entry's name, so docks match it with its
# launcher, and it carries an icon.
display=:19
if ! xprop -display "$display" -root >/dev/null 2>&1; then
  Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do xprop -display "$display" -root >/dev/null 2>&1 && break; sleep 0.1; done
fi
DISPLAY="$display" HOME="$work/home" XDG_DATA_HOME="" SDL_AUDIODRIVER=dummy "$game_bin" --frames 600 2>"$work/window-err" &
game=$!
window=""
for _ in $(seq 100); do
  for id in $(xwininfo -display "$display" -root -tree 2>/dev/null | grep -o '^ *0x[0-9a-f]*' | tr -d ' '); do
    pid=$(xprop -display "$display" -id "$id" _NET_WM_PID 2>/dev/null | grep -o '[0-9]*$' || true)
    if [ "$pid" = "$game" ]; then window=$id; break 2; fi
  done
  sleep 0.1
done
[ -n "$window" ] || { echo "the installed game opened no window on $display"; cat "$work/window-err"; exit 1; }
class=$(xprop -display "$display" -id "$window" WM_CLASS)
echo "window: $class"
[ "$class" = 'WM_CLASS(STRING) = "com.qorta.vimbrel", "com.qorta.vimbrel"' ] ||
  { echo "the window's class is not the desktop entry's name (com.qorta.vimbrel)"; exit 1; }
grep -q '^StartupWMClass=com.qorta.vimbrel$' "$work/root/usr/share/applications/com.qorta.vimbrel.desktop"
xprop -display "$display" -id "$window" _NET_WM_ICON >"$work/icon"
grep -q '^_NET_WM_ICON(CARDINAL) = ' "$work/icon" || { echo "the window has no icon"; exit 1; }
kill "$game" 2>/dev/null || true
wait "$game" 2>/dev/null || true
game=""
echo "the installed game and level tool run; the window matches its launcher"
