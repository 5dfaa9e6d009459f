#!/usr/bin/python3
"""kivviewer-cli diff against daff on the pair of reports bench_diff generates, in one run.
   bench/diff/compare.py [LINES=100000] [DAFF_TIMEOUT_SECONDS=900]
Runs build/bin/bench_diff (ours, with its ratios to one load), then times `kivviewer-cli diff` and
`daff diff --id TYPE --id FEATNAME` (npm package daff; build/bench-peers/node_modules/.bin/daff as
bench/run.sh installs peers, or the program named by $DAFF) on the same two reports written as
CSV with a title line and the 27 columns TYPE .. k2. daff has no tolerance, so both compare
exactly. A daff that does not finish within the timeout is reported as such."""
import csv
import os
import subprocess
import sys
import time

lines = sys.argv[1] if len(sys.argv) > 1 else "100000"
timeout = float(sys.argv[2]) if len(sys.argv) > 2 else 900
root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
cli = f"{root}/build/bin/kivviewer-cli"
pair = [f"/tmp/kiv-diff-{lines}-a.csv", f"/tmp/kiv-diff-{lines}-b.csv"]

print(subprocess.run([f"{root}/build/bin/bench_diff", lines, "3"], capture_output=True, text=True,
                     check=True).stdout, end="")

titles = ["TYPE", "FEATNAME", "X", "Y", "Z", "i", "j", "k", "ATTR1", "VAR1", "VAR2", "i1", "j1", "k1", "ORIENT",
          "TOLNAME", "LAYER", "THICK", "ZGS", "RAD", "TXTNAME", "MSTNAME", "FLANGERADIUS", "FLANGEHEIGHT", "i2",
          "j2", "k2"]
tables = []
for report in pair:
    table = report[:-4] + "-table.csv"
    if not os.path.exists(table):
        with open(report, encoding="cp1252", newline="") as source, open(table, "w", newline="") as out:
            writer = csv.writer(out)
            writer.writerow(titles)
            for line in source:
                values = [v.strip() for v in line.rstrip("\r\n").split(",")]
                writer.writerow((values + [""] * 27)[:27])
    tables.append(table)


def timed(command, limit=None):
    start = time.monotonic()
    try:
        done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=limit)
    except subprocess.TimeoutExpired:
        return None, "timeout"
    return time.monotonic() - start, done.returncode


ours, status = timed([cli, "diff", pair[0], pair[1]])
print(f"kivviewer-cli diff      {ours:8.3f} s   exit {status}")
daff = os.environ.get("DAFF", f"{root}/build/bench-peers/node_modules/.bin/daff")
if not os.path.exists(daff):
    print(f"daff: {daff} not found (npm install daff, or set DAFF), skipped")
    sys.exit(0)
theirs, status = timed([daff, "diff", "--id", "TYPE", "--id", "FEATNAME", "--output", "/dev/null", tables[0],
                        tables[1]], timeout)
if theirs is None:
    print(f"daff diff --id          did not finish in {timeout:.0f} s   (>= {timeout / ours:.0f}x ours)")
else:
    print(f"daff diff --id          {theirs:8.3f} s   exit {status}   {theirs / ours:6.1f}x ours (goal >= 50x)")
