#!/usr/bin/env bash
# Installs what is missing, builds into build/ and starts the viewer. Without a display it says so
# and renders the bundled example into build/report.png instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/kivviewer "$@"
fi
echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): rendering examples/report.csv into build/report.png instead."
build/bin/kivviewer-cli render examples/report.csv --out build/report.png
echo "Wrote build/report.png"
