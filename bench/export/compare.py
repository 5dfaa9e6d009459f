"""Times export against its load and against the peers' CSV writers, in one run.

kivviewer-cli's export time is its export command less its stats command (the same load), both
medians of interleaved rounds, once to a new file name (its target removed before each round, the
main figure) and once over the file the previous round wrote (replacing a file flushes it to the
disk first); DuckDB's COPY ... TO and pandas' to_csv time only their writing step, after an untimed
read of the same report, each to a new file name too. PDF: seconds per 100 pages and peak memory at
two page counts. The build is $KIV_BUILD (default build). Usage: compare.py LINES ROUNDS"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

lines, runs = (int(a) for a in sys.argv[1:3])
root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
build_dir = os.path.join(root, os.environ.get("KIV_BUILD", "build"))
bin_dir = os.path.join(build_dir, "bin")
peers_dir = os.path.join(build_dir, "bench-peers")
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


def fresh(path):
    """The path, with whatever an earlier round wrote there removed: the next run makes a new file."""
    if os.path.exists(path):
        os.remove(path)
    return path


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
new_csv = os.path.join(work, "new.csv")
over_csv = os.path.join(work, "over.csv")
commands = {"load (stats)": [cli, "stats", report],
            "export to a new file": [cli, "export", report, "--format", "csv", "--out", new_csv],
            "export over a file": [cli, "export", report, "--format", "csv", "--out", over_csv]}
times = {name: [] for name in commands}
peaks = {name: 0.0 for name in commands}
for round_ in range(runs + 1):  # round 0 warms the caches and writes the file the rounds replace
    names = list(commands)
    names = names[round_ % 3:] + names[:round_ % 3]
    for name in names:
        if name == "export to a new file":
            fresh(new_csv)
        t, peak, _ = run(commands[name])
        if round_:
            times[name].append(t)
        peaks[name] = max(peaks[name], peak)
load = statistics.median(times["load (stats)"])
load_cpu = statistics.median(cpu_of[tuple(commands["load (stats)"])])
print(f"\n{lines} lines, {os.path.getsize(report) / 1e6:.1f} MB; CSV written {os.path.getsize(new_csv) / 1e6:.1f} MB")
print(f"  kivviewer-cli load                 {load * 1000:8.1f} ms   peak {peaks['load (stats)']:7.1f} MB")
export_of = {}
for name in ("export to a new file", "export over a file"):
    export_of[name] = statistics.median(times[name]) - load
    cpu = statistics.median(cpu_of[tuple(commands[name])]) - load_cpu
    print(f"  {name} (less load) {export_of[name] * 1000:8.1f} ms   peak {peaks[name]:7.1f} MB   "
          f"export / load {export_of[name] / load:5.2f} (target <= 1.0)   "
          f"CPU seconds {cpu:.3f} (load {load_cpu:.3f}, ratio {cpu / load_cpu:.2f})")
export = export_of["export to a new file"]

peer_ms = {}
duck = os.path.join(peers_dir, "duckdb_copy.mjs")
if os.path.isdir(os.path.join(peers_dir, "node_modules", "@duckdb", "node-api")):
    subprocess.run(["cp", os.path.join(root, "bench", "export", "duckdb_copy.mjs"), duck], check=True)
    duck_csv = os.path.join(work, "duck.csv")
    peer_ms["duckdb COPY TO"] = statistics.median(
        float(run(["node", duck, report, fresh(duck_csv)])[2]) for _ in range(3))
else:
    print(f"  duckdb: @duckdb/node-api missing (npm install --prefix {peers_dir} @duckdb/node-api), skipped")
try:
    pandas_csv = os.path.join(work, "pandas.csv")
    peer_ms["pandas to_csv"] = float(run([PYTHON, "-c", PANDAS, report, fresh(pandas_csv)])[2])
except (RuntimeError, ValueError):
    print("  pandas: not installed (python3-pandas), skipped")
targets = {"duckdb COPY TO": 3, "pandas to_csv": 20}
for name, ms in peer_ms.items():
    print(f"  {name:29s} {ms:8.1f} ms   kiv faster by {ms / (export * 1000):6.1f}x to a new file, "
          f"{ms / (export_of['export over a file'] * 1000):6.1f}x over a file (target >= {targets[name]}x)")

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
