"""Times export against its load and against the peers' CSV writers, in one run.

kivviewer-cli's export time is its export command less its stats command (the same load), both
medians of interleaved rounds; DuckDB's COPY ... TO and pandas' to_csv time only their writing
step, after an untimed read of the same report. PDF: seconds per 100 pages and peak memory at two
page counts. Usage: compare.py LINES ROUNDS"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

lines, runs = (int(a) for a in sys.argv[1:3])
root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
bin_dir = os.path.join(root, "build", "bin")
peers_dir = os.path.join(root, "build", "bench-peers")
cli = os.path.join(bin_dir, "kivviewer-cli")
work = tempfile.mkdtemp(prefix="kiv-bench-export-")
PYTHON = "/usr/bin/python3"
PANDAS = ("import pandas,sys,time\n"
          "t=pandas.read_csv(sys.argv[1],header=None,names=range(30),usecols=range(27),dtype=str,"
          "encoding='cp1252',skip_blank_lines=False,engine='c')\n"
          "s=time.perf_counter(); t.to_csv(sys.argv[2],index=False); print((time.perf_counter()-s)*1000)\n")


def generate(count):
    path = os.path.join(work, f"report-{count}.csv")
    subprocess.run([os.path.join(bin_dir, "kiv-genreport"), str(count), "7", "ansi", path], check=True)
    os.sync()
    return path


cpu_of = {}


def run(cmd):
    """(wall seconds, peak RSS MB, stdout) of one run; raises when it fails. Its CPU seconds (user
    and system, all threads) go to cpu_of[tuple(cmd)]: on a busy machine wall time waits for a CPU."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    out = proc.stdout.read()
    _, status, usage = os.wait4(proc.pid, 0)
    if status != 0:
        raise RuntimeError(f"{cmd[0]} failed")
    cpu_of.setdefault(tuple(cmd), []).append(usage.ru_utime + usage.ru_stime)
    return time.perf_counter() - start, usage.ru_maxrss / 1024, out


def median_of(cmd_or_none, rounds):
    times = [run(cmd_or_none)[0] for _ in range(rounds)]
    return statistics.median(times)


print(f"load before: {os.popen('uptime').read().strip()}")
report = generate(lines)
out_csv = os.path.join(work, "out.csv")
commands = {"load (stats)": [cli, "stats", report],
            "load + export csv": [cli, "export", report, "--format", "csv", "--out", out_csv]}
times = {name: [] for name in commands}
peaks = {name: 0.0 for name in commands}
for round_ in range(runs + 1):
    names = list(commands)
    names = names[round_ % 2:] + names[:round_ % 2]
    for name in names:
        t, peak, _ = run(commands[name])
        if round_:
            times[name].append(t)
        peaks[name] = max(peaks[name], peak)
load = statistics.median(times["load (stats)"])
export = statistics.median(times["load + export csv"]) - load
print(f"\n{lines} lines, {os.path.getsize(report) / 1e6:.1f} MB; CSV written {os.path.getsize(out_csv) / 1e6:.1f} MB")
print(f"  kivviewer-cli load            {load * 1000:8.1f} ms   peak {peaks['load (stats)']:7.1f} MB")
print(f"  kivviewer-cli export (less load) {export * 1000:5.1f} ms   peak {peaks['load + export csv']:7.1f} MB")
print(f"  export / load                 {export / load:8.2f}   (target <= 1.0)")
load_cpu = statistics.median(cpu_of[tuple(commands["load (stats)"])])
export_cpu = statistics.median(cpu_of[tuple(commands["load + export csv"])]) - load_cpu
print(f"  CPU seconds: load {load_cpu:.3f}, export less load {export_cpu:.3f}, ratio {export_cpu / load_cpu:.2f}")

peer_ms = {}
duck = os.path.join(peers_dir, "duckdb_copy.mjs")
if os.path.isdir(os.path.join(peers_dir, "node_modules", "@duckdb", "node-api")):
    subprocess.run(["cp", os.path.join(root, "bench", "export", "duckdb_copy.mjs"), duck], check=True)
    peer_ms["duckdb COPY TO"] = statistics.median(
        float(run(["node", duck, report, os.path.join(work, "duck.csv")])[2]) for _ in range(3))
else:
    print("  duckdb: @duckdb/node-api missing (npm install --prefix build/bench-peers @duckdb/node-api), skipped")
try:
    peer_ms["pandas to_csv"] = float(run([PYTHON, "-c", PANDAS, report, os.path.join(work, "pandas.csv")])[2])
except (RuntimeError, ValueError):
    print("  pandas: not installed (python3-pandas), skipped")
targets = {"duckdb COPY TO": 3, "pandas to_csv": 20}
for name, ms in peer_ms.items():
    print(f"  {name:29s} {ms:8.1f} ms   kiv faster by {ms / (export * 1000):6.1f}x (target >= {targets[name]}x)")

print("\nPDF (kivviewer-cli export --format pdf)")
for count in (3000, 12000):
    path = generate(count)
    pdf = os.path.join(work, "out.pdf")
    t, peak, _ = run([cli, "export", path, "--format", "pdf", "--out", pdf])
    base = median_of([cli, "stats", path], 3)
    pages = int([l for l in subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout.splitlines()
                 if l.startswith("Pages:")][0].split()[1])
    print(f"  {count:6d} lines: {pages:5d} pages, {(t - base) / pages * 100:6.3f} s per 100 pages, "
          f"peak {peak:7.1f} MB")
print(f"\nload after: {os.popen('uptime').read().strip()}")
subprocess.run(["rm", "-rf", work])
