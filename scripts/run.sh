#!/usr/bin/env bash
# Installs what is missing, builds into build/ and starts the viewer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
if [ -x build/bin/kivviewer ]; then
  exec build/bin/kivviewer "$@"
else
  exec build/bin/kivviewer-cli dump examples/report.csv
fi
