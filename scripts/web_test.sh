#!/usr/bin/env bash
# Builds the web page (scripts/web.sh, which takes -j N) and plays it in a real
# browser: Debian's chromium, headless, driven by playwright-core from the npm
# registry, the page served by web/serve.py. Screenshots go to build/web/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/web.sh "$@"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if ! command -v chromium >/dev/null; then
  # The browser alone: none of its recommended desktop services (avahi, udev, samba's libraries).
  echo "Installing: chromium"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends chromium
fi
(cd web/test && npm install --no-audit --no-fund --silent)
node web/test/browser_test.mjs build/web build/web/screenshots
