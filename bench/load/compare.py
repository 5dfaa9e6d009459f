"""Times loading a generated report with kivviewer-cli and with the peers, in one run."""
import json
import os
import shutil
import subprocess
import sys
import tempfile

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


def measure(cmd, extra_env=None):
    """Median wall time (s) with hyperfine, and peak RSS (MB). A command runs at least `runs` times
    and, when it is fast, as often as fits in hyperfine's three seconds: on a shared machine the
    median of a few runs of a 100 ms load moves by tens of ms."""
    env = dict(os.environ, **(extra_env or {}))
    peak = peak_mb(cmd, env)
    if peak is None:
        return None, None
    out = os.path.join(work, "hyperfine.json")
    done = subprocess.run(["hyperfine", "-N", "--warmup", "1", "--min-runs", str(runs), "--export-json", out,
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


def peers(path, encoding, full):
    """Name -> (command, extra environment)."""
    cmds = {"kivviewer-cli stats": ([cli, "stats", path], None)}
    if encoding == "ansi":
        cmds["kivviewer-cli stats, 1 thread"] = ([cli, "stats", path], {"KIV_LOAD_THREADS": "1"})
    if not full:
        return cmds
    cmds["wc -l"] = (["wc", "-l", path], None)
    if encoding == "ansi" and os.path.exists(FLOOR):
        # The floor's memory on huge pages, as its README asks.
        cmds["floor index"] = ([FLOOR, "index", path], {"GLIBC_TUNABLES": "glibc.malloc.hugetlb=1"})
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

results = {}
files = [(lines, "ansi", True), (lines, "utf8", True), (lines, "utf16", True), (big_lines, "ansi", False)]
for count, encoding, full in files:
    path = generate(count, encoding)
    size_mb = os.path.getsize(path) / 1e6
    print(f"\n{count} lines, {encoding}, {size_mb:.1f} MB")
    for name, (cmd, env) in peers(path, encoding, full).items():
        t, peak = measure(cmd, env)
        results[(count, encoding, name)] = (t, peak, size_mb)
        if t is None:
            print(f"  {name:32s} failed")
        else:
            print(f"  {name:32s} {t*1000:9.1f} ms   peak {peak:8.1f} MB")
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
