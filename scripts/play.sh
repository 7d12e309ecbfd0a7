#!/usr/bin/env bash
# Builds the game and starts it in a window. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh default
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat <<MSG
There is no display on this machine, so the game cannot open a window.
Run it headless instead, for example:
  build/default/vimbrel --headless --frames 300 --screenshot shot.png
or in a virtual display:
  xvfb-run -s "-screen 0 1280x800x24" build/default/vimbrel
MSG
  exit 1
fi
exec build/default/vimbrel "$@"
