#!/usr/bin/env bash
# Draws docs/screenshot.png, the README's picture, with kivviewer-cli render from the bundled
# example report, so the picture always shows what this build's viewer shows.
# Usage: scripts/make-screenshot.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target kivviewer-cli >/dev/null
mkdir -p docs
build/bin/kivviewer-cli render examples/gearbox-housing.csv --out docs/screenshot.png --size 1280x720
echo "Wrote docs/screenshot.png"
