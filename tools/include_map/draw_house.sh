#!/bin/sh
# Draws the house again from the real #include lines: docs/house.dot, and
# from it docs/house.svg and docs/house.png (Graphviz's dot). Run from the
# source tree after a default build; it fails, drawing nothing new, while an
# include goes up a layer or folders include each other in a circle.
set -eu
cd "$(dirname "$0")/../.."
map=build/default/vimbrel-include-map
if [ ! -x "$map" ]; then
  echo "draw_house.sh: build first (cmake --preset default && cmake --build --preset default)" >&2
  exit 2
fi
command -v dot >/dev/null || { echo "draw_house.sh: needs dot (Debian's graphviz)" >&2; exit 2; }
"$map" src --dot docs/house.dot
dot -Tsvg docs/house.dot -o docs/house.svg
dot -Tpng -Gdpi=110 docs/house.dot -o docs/house.png
echo "docs/house.dot, docs/house.svg, docs/house.png"
