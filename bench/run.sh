#!/usr/bin/env bash
# Generates reports and times kivviewer-cli against the peers in one run; prints medians, ratios
# and peak memory. Usage: bench/run.sh [LINES=1000000] [BIG_LINES=10000000] [RUNS=3]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh python3 python3-pandas sqlite3
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIV_BUILD_BENCH=ON >/dev/null
cmake --build build -j "$(nproc)" --target kivviewer-cli kiv-genreport bench_load >/dev/null
exec python3 bench/load/compare.py "${1:-1000000}" "${2:-10000000}" "${3:-3}"
