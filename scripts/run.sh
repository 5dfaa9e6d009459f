#!/usr/bin/env bash
# Installs what is missing, builds into build/ and starts the viewer with FILE, by default the
# bundled example report. Without a display it says so and renders FILE into build/report.png.
# Usage: scripts/run.sh [FILE]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
file=${1:-examples/gearbox-housing.csv}
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/kivviewer "$file"
fi
echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): rendering $file into build/report.png instead."
build/bin/kivviewer-cli render "$file" --out build/report.png --size 1280x720
echo "Wrote build/report.png"
