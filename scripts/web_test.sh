#!/usr/bin/env bash
# Builds the web page (scripts/web.sh) and plays it in a real browser:
# Debian's chromium, headless, driven by playwright-core from the npm registry.
# Screenshots go to build/web/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/web.sh
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if ! command -v chromium >/dev/null; then
  echo "Installing: chromium"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq chromium
fi
(cd web/test && npm install --no-audit --no-fund --silent)
node web/test/browser_test.mjs build/web build/web/screenshots
