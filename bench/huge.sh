#!/usr/bin/env bash
# Loads a generated report of about 2 GB with kivviewer-cli stats and reports time and peak memory.
# Usage: bench/huge.sh [LINES=32000000]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIV_BUILD_BENCH=ON >/dev/null
cmake --build build -j "$(nproc)" --target kivviewer-cli kiv-genreport >/dev/null
file=$(mktemp --suffix=.csv)
trap 'rm -f "$file"' EXIT
build/bin/kiv-genreport "${1:-32000000}" 11 ansi "$file"
sync # no write-back of the new file competes with the timed read
ls -l "$file"
python3 - "$file" <<'PY'
import os, subprocess, sys, time
start = time.perf_counter()
proc = subprocess.Popen(["build/bin/kivviewer-cli", "stats", sys.argv[1]], stdout=subprocess.PIPE)
out = proc.stdout.read()
_, status, usage = os.wait4(proc.pid, 0)
size = os.path.getsize(sys.argv[1]) / 1e6
print(out.decode().splitlines()[0], "exit", status >> 8)
print(f"{size:.0f} MB in {time.perf_counter() - start:.2f} s, peak {usage.ru_maxrss / 1024:.0f} MB "
      f"({usage.ru_maxrss / 1024 / size:.2f}x the file)")
PY
