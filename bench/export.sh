#!/usr/bin/env bash
# Times export: CSV of all rows of a generated report against its load, DuckDB's COPY ... TO and
# pandas' to_csv in the same run; PDF seconds per 100 pages and peak memory at two page counts.
# Usage: [KIV_BUILD=build] bench/export.sh [LINES=1000000] [ROUNDS=7]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh python3 python3-pandas poppler-utils
build=${KIV_BUILD:-build}
export KIV_BUILD=$build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIV_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target kivviewer-cli kiv-genreport >/dev/null
peers=$build/bench-peers
mkdir -p "$peers"
if [[ ! -d $peers/node_modules/@duckdb/node-api ]] && command -v npm >/dev/null; then
  npm install --prefix "$peers" --no-save --no-audit --no-fund @duckdb/node-api >/dev/null 2>&1 ||
    echo "duckdb: npm install @duckdb/node-api failed, skipped"
fi
exec python3 bench/export/compare.py "${1:-1000000}" "${2:-7}"
