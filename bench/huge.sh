#!/usr/bin/env bash
# Loads a generated report of about 2 GB with kivviewer-cli stats and reports time and peak memory
# of each run and their median. Usage: bench/huge.sh [LINES=32000000] [RUNS=3]
# On a virtual machine that hands free memory back to its host (free page reporting), a run after a
# pause or other work can be several times slower: every page the host took back costs a fault in
# the host on its next first touch (a plain program touching 20 GiB: 38 s the first time, 2.6 s
# right after). The runs show it: the first one pays, the median is what the load itself costs.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIV_BUILD_BENCH=ON >/dev/null
cmake --build build -j "$(nproc)" --target kivviewer-cli kiv-genreport >/dev/null
file=$(mktemp --suffix=.csv)
trap 'rm -f "$file"' EXIT
build/bin/kiv-genreport "${1:-32000000}" 11 ansi "$file"
sync # no write-back of the new file competes with the timed read
ls -l "$file"
python3 - "$file" "${2:-3}" <<'PY'
import os, statistics, subprocess, sys, time
size = os.path.getsize(sys.argv[1]) / 1e6
times = []
for run in range(int(sys.argv[2])):
    start = time.perf_counter()
    proc = subprocess.Popen(["build/bin/kivviewer-cli", "stats", sys.argv[1]], stdout=subprocess.PIPE)
    out = proc.stdout.read()
    _, status, usage = os.wait4(proc.pid, 0)
    times.append(time.perf_counter() - start)
    print(f"run {run + 1}: {out.decode().splitlines()[0]}, exit {status >> 8}: {size:.0f} MB in "
          f"{times[-1]:.2f} s, peak {usage.ru_maxrss / 1024:.0f} MB ({usage.ru_maxrss / 1024 / size:.2f}x the file)")
print(f"median of {len(times)}: {statistics.median(times):.2f} s")
PY
