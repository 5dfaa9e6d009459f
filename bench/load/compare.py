"""Times loading a generated report with kivviewer-cli and with the peers, in one run."""
import os
import statistics
import subprocess
import sys
import tempfile
import time

lines, big_lines, runs = (int(a) for a in sys.argv[1:4])
root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
bin_dir = os.path.join(root, "build", "bin")
work = tempfile.mkdtemp(prefix="kiv-bench-")


def generate(count, encoding):
    path = os.path.join(work, f"report-{count}-{encoding}.csv")
    subprocess.run([os.path.join(bin_dir, "kiv-genreport"), str(count), "7", encoding, path], check=True)
    os.sync()  # no write-back of the new file competes with the timed reads
    return path


def measure(cmd):
    """Median wall time (s) and peak RSS (MB) over the runs."""
    times, peaks = [], []
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)  # warm-up, untimed
    for _ in range(runs):
        start = time.perf_counter()
        proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
        times.append(time.perf_counter() - start)
        peaks.append(usage.ru_maxrss / 1024)
        if status != 0:
            return None, None
    return statistics.median(times), max(peaks)


PY_CSV = "import csv,sys\nn=0\nfor r in csv.reader(open(sys.argv[1],encoding=sys.argv[2],newline='')): n+=1\n"
PANDAS = ("import pandas,sys\n"
          "pandas.read_csv(sys.argv[1],header=None,names=range(30),usecols=range(27),dtype=str,"
          "encoding=sys.argv[2],skip_blank_lines=False,engine='c')\n")
SQLITE = ".mode csv\nCREATE TABLE t(" + ",".join(f"c{i}" for i in range(40)) + ");\n.import --csv {} t\n"
# Debian's interpreter: the one python3-pandas installs into, whatever python3 is first on PATH.
PYTHON = "/usr/bin/python3"
PY_ENC = {"ansi": "cp1252", "utf8": "utf-8-sig", "utf16": "utf-16"}


def peers(path, encoding, full):
    cmds = {"wc -l": ["wc", "-l", path],
            "kivviewer-cli stats": [os.path.join(bin_dir, "kivviewer-cli"), "stats", path]}
    if full:
        cmds["python csv"] = [PYTHON, "-c", PY_CSV, path, PY_ENC[encoding]]
        cmds["pandas read_csv"] = [PYTHON, "-c", PANDAS, path, PY_ENC[encoding]]
        if encoding != "utf16":
            cmds["sqlite3 .import"] = ["sh", "-c", f"printf '{SQLITE.format(path)}' | sqlite3 :memory:"]
    return cmds


results = {}
files = [(lines, "ansi", True), (lines, "utf8", True), (lines, "utf16", True), (big_lines, "ansi", False)]
for count, encoding, full in files:
    path = generate(count, encoding)
    size_mb = os.path.getsize(path) / 1e6
    print(f"\n{count} lines, {encoding}, {size_mb:.1f} MB")
    for name, cmd in peers(path, encoding, full).items():
        t, peak = measure(cmd)
        results[(count, encoding, name)] = (t, peak, size_mb)
        if t is None:
            print(f"  {name:22s} failed")
        else:
            print(f"  {name:22s} {t*1000:9.1f} ms   peak {peak:8.1f} MB")
    os.remove(path)

kiv = lambda c, e: results[(c, e, "kivviewer-cli stats")][0]
print("\nRatios")
base = kiv(lines, "ansi")
print(f"  kiv / wc -l (ansi)            {base / results[(lines, 'ansi', 'wc -l')][0]:.1f}x")
for peer in ("sqlite3 .import", "pandas read_csv", "python csv"):
    t = results.get((lines, "ansi", peer), (None,))[0]
    if t:
        print(f"  {peer} / kiv (ansi)  {t / base:.1f}x")
print(f"  utf8 / ansi                   {kiv(lines, 'utf8') / base:.2f}x")
print(f"  utf16 / ansi                  {kiv(lines, 'utf16') / base:.2f}x")
print(f"  {big_lines} / {lines} lines      {kiv(big_lines, 'ansi') / base:.2f}x")
t, peak, size = results[(lines, "ansi", "kivviewer-cli stats")]
print(f"  peak memory / file size       {peak / size:.2f}x")
