#!/bin/sh
# Renders every SVG source under art/assets/ into resources/assets/ at 1x, 2x and 4x.
#   art/assets/PATH.svg      -> resources/assets/PATH.png, PATH@2x.png, PATH@4x.png
#   art/assets/PATH.jpg.svg  -> resources/assets/PATH.jpg, PATH@2x.jpg, PATH@4x.jpg
# Sources are first expanded by expand.awk (parts from art/parts/, tokens from
# art/style.conf). The SVG's width and height (whole content units) are its 1x size.
# Usage: art/make_images.sh [SOURCE.svg ...]   (no arguments: all sources)
# Needs rsvg-convert and ImageMagick's convert (JPG only). Deterministic: the same
# sources give the same bytes.
set -eu
ART=$(cd "$(dirname "$0")" && pwd)
ROOT=$(dirname "$ART")
OUT="$ROOT/resources/assets"
JPEG_QUALITY=92
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT INT TERM

command -v rsvg-convert >/dev/null || { echo "make_images: rsvg-convert missing (apt-get install librsvg2-bin)" >&2; exit 1; }

if [ $# -eq 0 ]; then
  # shellcheck disable=SC2046  # source paths have no spaces
  set -- $(cd "$ART/assets" && find . -name '*.svg' | sed 's|^\./||' | LC_ALL=C sort)
fi

for src in "$@"; do
  src=${src#"$ART/assets/"}; src=${src#assets/}
  case "$src" in
    *.jpg.svg) base=${src%.jpg.svg}; kind=jpg ;;
    *.svg)     base=${src%.svg};     kind=png ;;
    *) echo "make_images: not an SVG: $src" >&2; exit 1 ;;
  esac
  expanded="$TMP/expanded.svg"
  awk -v ART="$ART" -f "$ART/expand.awk" "$ART/assets/$src" > "$expanded"
  # 1x size from the root element's width and height
  w=$(sed -n 's/.*<svg[^>]* width="\([0-9]*\)".*/\1/p' "$expanded" | head -n 1)
  h=$(sed -n 's/.*<svg[^>]* height="\([0-9]*\)".*/\1/p' "$expanded" | head -n 1)
  if [ -z "$w" ] || [ -z "$h" ]; then echo "make_images: $src: <svg> needs whole width and height on its first line" >&2; exit 1; fi
  mkdir -p "$OUT/$(dirname "$base")"
  for k in 1 2 4; do
    suffix=""; [ $k -gt 1 ] && suffix="@${k}x"
    if [ $kind = png ]; then
      rsvg-convert -w $((w * k)) -h $((h * k)) -f png -o "$OUT/$base$suffix.png" "$expanded"
    else
      rsvg-convert -w $((w * k)) -h $((h * k)) -f png -o "$TMP/flat.png" "$expanded"
      convert "$TMP/flat.png" -background '#FFEE00' -flatten -strip \
        -sampling-factor 1x1 -quality $JPEG_QUALITY "$OUT/$base$suffix.jpg"
    fi
  done
  printf '%-34s %4sx%-4s -> assets/%s.%s (+@2x, @4x)\n' "$src" "$w" "$h" "$base" "$kind"
done
