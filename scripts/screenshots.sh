#!/usr/bin/env bash
# Builds the screenshot tool and writes every page in its main states as PNGs.
# Usage: scripts/screenshots.sh [DIR [QT-ARGS...]]   (default: build/screenshots)
# The environment reaches the window: QT_SCALE_FACTOR=2, LANGUAGE=de; -reverse as an argument.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/screenshots}
shift || true
[ -f build/CMakeCache.txt ] || scripts/setup.sh build
cmake --build build -j2 --target korvane-screenshot
QT_QPA_PLATFORM=offscreen build/bin/korvane-screenshot "$@" --all "$out"
