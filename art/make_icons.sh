#!/bin/sh
# Renders the application icon art/icon/vimbrel.svg at the desktop's usual
# sizes into packaging/icons/SIZExSIZE/com.qorta.vimbrel.png, and the
# window's own icon into resources/icon.png.
# Needs rsvg-convert. Deterministic: the same source gives the same bytes.
set -eu
ART=$(cd "$(dirname "$0")" && pwd)
ROOT=$(dirname "$ART")
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT INT TERM
command -v rsvg-convert >/dev/null || { echo "make_icons: rsvg-convert missing (apt-get install librsvg2-bin)" >&2; exit 1; }
awk -v ART="$ART" -f "$ART/expand.awk" "$ART/icon/vimbrel.svg" > "$TMP/icon.svg"
for size in 32 48 64 128 256 512; do
  mkdir -p "$ROOT/packaging/icons/${size}x${size}"
  rsvg-convert -w $size -h $size -f png -o "$ROOT/packaging/icons/${size}x${size}/com.qorta.vimbrel.png" "$TMP/icon.svg"
done
cp "$ROOT/packaging/icons/128x128/com.qorta.vimbrel.png" "$ROOT/resources/icon.png"
mkdir -p "$ROOT/packaging/icons/scalable"
cp "$TMP/icon.svg" "$ROOT/packaging/icons/scalable/com.qorta.vimbrel.svg"
echo "make_icons: packaging/icons/ and resources/icon.png written"
