#!/usr/bin/python3
"""Conditions and the sort against their peers in one run, on the report bench_where generates.
   bench/where/compare.py [LINES=10000000] [ROUNDS=3]
Runs build/bin/bench_where (ours, with its ratios to the load), then DuckDB (build/bench-peers,
as bench/run.sh installs it) and pandas (Debian's python3-pandas) over the same file, each timing
only the question over its loaded table. A peer that cannot be had is skipped with a note."""
import os
import subprocess
import sys
import time

lines = sys.argv[1] if len(sys.argv) > 1 else "10000000"
rounds = sys.argv[2] if len(sys.argv) > 2 else "3"
root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
report = f"/tmp/kiv-where-{lines}.csv"

ours = subprocess.run([f"{root}/build/bin/bench_where", lines, rounds], capture_output=True, text=True, check=True).stdout
print(ours, end="")
seconds = {}
for line in ours.splitlines():
    for key in ("abs(Z) > 0.01", 'FEATNAME = "B*"', "sort by Z"):
        if line.startswith(key):
            seconds[key] = float(line[len(key):].split()[0])
names = ["abs(Z) > 0.01", 'FEATNAME = "B*"', "sort by Z"]

peers = f"{root}/build/bench-peers"
if os.path.isdir(f"{peers}/node_modules/@duckdb/node-api"):
    script = f"{peers}/duckdb_where.mjs"
    with open(f"{root}/bench/where/duckdb_where.mjs") as source, open(script, "w") as copy:
        copy.write(source.read())
    out = subprocess.run(["node", script, report], capture_output=True, text=True, check=True).stdout.split()
    for name, ms in zip(names, out):
        print(f"duckdb {name:24} {float(ms) / 1000:8.3f} s   ours {seconds[name] / (float(ms) / 1000):5.2f}x of it")
else:
    print("duckdb: build/bench-peers has no @duckdb/node-api (bench/run.sh installs it), skipped")

try:
    import pandas as pd
except ImportError:
    print("pandas: python3-pandas not installed, skipped")
else:
    frame = pd.read_csv(report, header=None, names=range(30), usecols=[1, 4], dtype=str, encoding="cp1252",
                        quoting=3, keep_default_na=False, skip_blank_lines=False)
    def timed(work):
        start = time.perf_counter()
        work()
        return time.perf_counter() - start
    pandas_seconds = [
        timed(lambda: int((pd.to_numeric(frame[4], errors="coerce").abs() > 0.01).sum())),
        timed(lambda: int(frame[1].str.startswith("B").sum())),
        timed(lambda: pd.to_numeric(frame[4], errors="coerce").sort_values(kind="stable", na_position="last").index),
    ]
    for name, t in zip(names, pandas_seconds):
        print(f"pandas {name:24} {t:8.3f} s   pandas {t / seconds[name]:5.1f}x ours")
