#!/usr/bin/env bash
# Builds the game and runs every test. Usage: scripts/test.sh [preset]
set -euo pipefail
preset="${1:-default}"
cd "$(dirname "$0")/.."
scripts/setup.sh "$preset"
ctest --preset "$preset"
