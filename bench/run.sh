#!/usr/bin/env bash
# Generates reports and times kivviewer-cli against the peers in one run; prints medians, ratios
# and peak memory. Usage: bench/run.sh [LINES=1000000] [BIG_LINES=10000000] [ROUNDS=15]
# ROUNDS: runs of each command the ratios compare, interleaved (bench/load/compare.py says why);
# the slow peers run at least three times with hyperfine.
# The floor program is taken from KIV_FLOOR_DIR (default ../shared/floor); DuckDB's Node package is
# installed once into build/bench-peers. A peer that cannot be had is skipped with a note.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh python3 python3-pandas sqlite3 hyperfine
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIV_BUILD_BENCH=ON >/dev/null
cmake --build build -j "$(nproc)" --target kivviewer-cli kiv-genreport bench_load >/dev/null

peers=build/bench-peers
mkdir -p "$peers"
floor_dir=${KIV_FLOOR_DIR:-../shared/floor}
if [[ -f $floor_dir/floor.c ]]; then
  cc -O2 -o "$peers/floor" "$floor_dir/floor.c" || echo "floor: does not build, skipped"
else
  echo "floor: $floor_dir/floor.c not found (set KIV_FLOOR_DIR), skipped"
fi
if [[ ! -d $peers/node_modules/@duckdb/node-api ]]; then
  if command -v npm >/dev/null; then
    npm install --prefix "$peers" --no-save --no-audit --no-fund @duckdb/node-api >/dev/null 2>&1 ||
      echo "duckdb: npm install @duckdb/node-api failed, skipped"
  else
    echo "duckdb: npm not found, skipped"
  fi
fi
cp bench/load/duckdb_load.mjs "$peers/"
exec python3 bench/load/compare.py "${1:-1000000}" "${2:-10000000}" "${3:-15}"
