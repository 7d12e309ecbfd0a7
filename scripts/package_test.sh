#!/usr/bin/env bash
# Builds the Debian package from a configured build folder, unpacks it into a
# throwaway root, checks its desktop entry and metadata with their
# validators, and runs the installed game headless and the installed level
# tool's check from there, with no options. Usage: scripts/package_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "${1:?usage: package_test.sh BUILD_DIR}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null
deb=$(ls "$work"/out/*.deb)
echo "package: $(basename "$deb")"
dpkg-deb --field "$deb" Package Version Depends
dpkg-deb -x "$deb" "$work/root"

desktop-file-validate "$work/root/usr/share/applications/com.qorta.vimbrel.desktop"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/com.qorta.vimbrel.metainfo.xml"
for size in 32 48 64 128 256 512; do
  test -s "$work/root/usr/share/icons/hicolor/${size}x${size}/apps/com.qorta.vimbrel.png"
done

"$work/root/usr/bin/vimbrel" --version
# A few seconds of the installed game: it must find its own resources and reach the main menu.
HOME="$work/home" XDG_DATA_HOME="" "$work/root/usr/bin/vimbrel" --headless --frames 180 --trace "$work/trace" 2>"$work/err"
grep -q '"name":"mainMenu"' "$work/trace" || { echo "the installed game did not reach the main menu"; cat "$work/err"; exit 1; }
grep -q "\"resources\":\"$work/root/usr/share/vimbrel\"" "$work/trace" ||
  { echo "the installed game did not take the installed resources:"; grep folders "$work/trace"; exit 1; }
test -s "$work/home/.local/share/vimbrel/levelDesignFile.json"
"$work/root/usr/bin/vimbrel-levels" check >"$work/check"
tail -n 1 "$work/check"
echo "the installed game and level tool run"
