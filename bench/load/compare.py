"""Times loading a generated report with kivviewer-cli and with the peers, in one run.

The ratios against targets compare commands of a few hundred ms on a machine whose speed drifts
by tens of percent from minute to minute (shared cores, memory handed back to a host). Those
commands therefore run interleaved, one of each per round in turns, so every median covers the
same minutes; the peers many times slower run after them with hyperfine."""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

lines, big_lines, runs = (int(a) for a in sys.argv[1:4])
root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
bin_dir = os.path.join(root, "build", "bin")
peers_dir = os.path.join(root, "build", "bench-peers")
work = tempfile.mkdtemp(prefix="kiv-bench-")
cli = os.path.join(bin_dir, "kivviewer-cli")


def generate(count, encoding):
    path = os.path.join(work, f"report-{count}-{encoding}.csv")
    subprocess.run([os.path.join(bin_dir, "kiv-genreport"), str(count), "7", encoding, path], check=True)
    os.sync()  # no write-back of the new file competes with the timed reads
    return path


def peak_mb(cmd, env):
    """Peak RSS (MB) of one untimed run; None when the command fails."""
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    _, status, usage = os.wait4(proc.pid, 0)
    return usage.ru_maxrss / 1024 if status == 0 else None


def interleaved(commands):
    """name -> (median wall time (s), peak RSS (MB)) over `runs` rounds after one warm-up round;
    a command that fails is left out."""
    names = list(commands)
    times = {name: [] for name in names}
    peaks = {name: 0.0 for name in names}
    failed = set()
    for round_ in range(runs + 1):
        turn = round_ % len(names)
        for name in names[turn:] + names[:turn]:
            cmd, extra_env = commands[name]
            start = time.perf_counter()
            proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    env=dict(os.environ, **(extra_env or {})))
            _, status, usage = os.wait4(proc.pid, 0)
            if status != 0:
                failed.add(name)
            if round_:
                times[name].append(time.perf_counter() - start)
            peaks[name] = max(peaks[name], usage.ru_maxrss / 1024)
    return {name: (statistics.median(times[name]), peaks[name]) for name in names if name not in failed}


def measure(cmd, extra_env=None):
    """Median wall time (s) with hyperfine over at least three runs, and peak RSS (MB)."""
    env = dict(os.environ, **(extra_env or {}))
    peak = peak_mb(cmd, env)
    if peak is None:
        return None, None
    out = os.path.join(work, "hyperfine.json")
    done = subprocess.run(["hyperfine", "-N", "--warmup", "1", "--min-runs", "3", "--export-json", out,
                           subprocess.list2cmdline(cmd)],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    if done.returncode != 0:
        return None, None
    with open(out) as f:
        return json.load(f)["results"][0]["median"], peak


PANDAS = ("import pandas,sys\n"
          "pandas.read_csv(sys.argv[1],header=None,names=range(30),usecols=range(27),dtype=str,"
          "encoding=sys.argv[2],skip_blank_lines=False,engine='c')\n")
PY_CSV = "import csv,sys\nn=0\nfor r in csv.reader(open(sys.argv[1],encoding=sys.argv[2],newline='')): n+=1\n"
SQLITE = ".mode csv\nCREATE TABLE t(" + ",".join(f"c{i}" for i in range(40)) + ");\n.import --csv {} t\n"
# Debian's interpreter: the one python3-pandas installs into, whatever python3 is first on PATH.
PYTHON = "/usr/bin/python3"
PY_ENC = {"ansi": "cp1252", "utf8": "utf-8-sig", "utf16": "utf-16"}
FLOOR = os.path.join(peers_dir, "floor")
DUCKDB = os.path.join(peers_dir, "duckdb_load.mjs")
HAVE_DUCKDB = os.path.isdir(os.path.join(peers_dir, "node_modules", "@duckdb", "node-api")) and shutil.which("node")


def compared(files):
    """(count, encoding, name) -> (command, extra environment): the commands the ratios compare."""
    cmds = {}
    for (count, encoding), path in files.items():
        cmds[(count, encoding, "kivviewer-cli stats")] = ([cli, "stats", path], None)
        if encoding == "ansi":
            cmds[(count, encoding, "kivviewer-cli stats, 1 thread")] = ([cli, "stats", path],
                                                                        {"KIV_LOAD_THREADS": "1"})
        if count == lines:
            cmds[(count, encoding, "wc -l")] = (["wc", "-l", path], None)
        if count == lines and encoding == "ansi" and os.path.exists(FLOOR):
            # The floor's memory on huge pages, as its README asks.
            cmds[(count, encoding, "floor index")] = ([FLOOR, "index", path],
                                                      {"GLIBC_TUNABLES": "glibc.malloc.hugetlb=1"})
    return cmds


def slow_peers(path, encoding):
    """Name -> (command, extra environment): peers many times slower than the load."""
    cmds = {}
    # DuckDB counts fewer rows than we do: CSV readers skip blank lines, a report keeps them as rows.
    if encoding == "ansi" and HAVE_DUCKDB:
        cmds["duckdb read_csv"] = (["node", DUCKDB, path], None)
    cmds["pandas read_csv"] = ([PYTHON, "-c", PANDAS, path, PY_ENC[encoding]], None)
    cmds["python csv"] = ([PYTHON, "-c", PY_CSV, path, PY_ENC[encoding]], None)
    if encoding != "utf16":
        cmds["sqlite3 .import"] = (["sh", "-c", f"printf '{SQLITE.format(path)}' | sqlite3 :memory:"], None)
    return cmds


if not os.path.exists(FLOOR):
    print("floor: not built, its rows are skipped")
if not HAVE_DUCKDB:
    print("duckdb: @duckdb/node-api or node missing, its rows are skipped")
load = os.popen("uptime").read().strip()
print(f"load before: {load}")

files = {(count, encoding): generate(count, encoding)
         for count, encoding in [(lines, "ansi"), (lines, "utf8"), (lines, "utf16"), (big_lines, "ansi")]}
fast = compared(files)
results = {key: (t, peak, os.path.getsize(files[key[:2]]) / 1e6) for key, (t, peak) in interleaved(fast).items()}
for (count, encoding), path in files.items():
    print(f"\n{count} lines, {encoding}, {os.path.getsize(path) / 1e6:.1f} MB")
    slow = slow_peers(path, encoding) if count == lines else {}
    for name, (cmd, env) in slow.items():
        t, peak = measure(cmd, env)
        if t is not None:
            results[(count, encoding, name)] = (t, peak, os.path.getsize(path) / 1e6)
    for name in [n for c, e, n in fast if (c, e) == (count, encoding)] + list(slow):
        if (count, encoding, name) in results:
            t, peak, _ = results[(count, encoding, name)]
            print(f"  {name:32s} {t*1000:9.1f} ms   peak {peak:8.1f} MB")
        else:
            print(f"  {name:32s} failed")
    os.remove(path)


def time_of(count, encoding, name):
    return results.get((count, encoding, name), (None,))[0]


def ratio(label, num, den, target):
    if num and den:
        print(f"  {label:40s} {num / den:7.2f}x   (target {target})")
    else:
        print(f"  {label:40s} skipped")


kiv = time_of(lines, "ansi", "kivviewer-cli stats")
kiv1 = time_of(lines, "ansi", "kivviewer-cli stats, 1 thread")
floor = time_of(lines, "ansi", "floor index")
print("\nRatios (ANSI, {} lines, unless named)".format(lines))
ratio("kiv / wc -l", kiv, time_of(lines, "ansi", "wc -l"), "-")
ratio("kiv 1 thread / floor", kiv1, floor, "<= 1.0x")
ratio("kiv all cores / floor", kiv, floor, "<= 0.65x")
ratio("duckdb / kiv", time_of(lines, "ansi", "duckdb read_csv"), kiv, ">= 10x")
ratio("pandas read_csv / kiv", time_of(lines, "ansi", "pandas read_csv"), kiv, ">= 30x")
ratio("sqlite3 .import / kiv", time_of(lines, "ansi", "sqlite3 .import"), kiv, "-")
ratio("python csv / kiv", time_of(lines, "ansi", "python csv"), kiv, "-")
ratio("utf8 / ansi", time_of(lines, "utf8", "kivviewer-cli stats"), kiv, "<= 1.1x")
ratio("utf16 / ansi", time_of(lines, "utf16", "kivviewer-cli stats"), kiv, "<= 1.5x")
ratio(f"{big_lines} / {lines} lines", time_of(big_lines, "ansi", "kivviewer-cli stats"), kiv,
      f"<= {big_lines / lines * 1.05:.1f}x")
_, peak, size = results[(lines, "ansi", "kivviewer-cli stats")]
ratio("peak memory / file size", peak, size, "<= 1.7x")
print(f"load after: {os.popen('uptime').read().strip()}")
shutil.rmtree(work, ignore_errors=True)
