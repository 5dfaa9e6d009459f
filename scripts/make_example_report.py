#!/usr/bin/env python3
"""Writes examples/gearbox-housing.csv: the report a measuring program writes for one gearbox
housing, as the viewer's users see them every day. Nine header lines, then alignment, scanned
planes, bores, a cylinder, a slot, a sphere, distances and an angle, each with its scanning
points and its tolerances (one of them out of tolerance), text blocks, operator and machine lines
and empty lines between the sections. Seeded, so every run writes the same file.

Usage: scripts/make_example_report.py [OUT]"""
import math
import random
import sys
from pathlib import Path

rng = random.Random(4711)
lines = []


def num(v):
    return f"{round(v, 4) + 0.0:.4f}"  # never "-0.0000"


def record(*values):
    # Trailing empty values are dropped, as the measuring program writes them.
    values = list(values)
    while values and values[-1] == "":
        values.pop()
    lines.append(",".join(values))


def noise(spread=0.004):
    return rng.gauss(0.0, spread)


def point(name, x, y, z, i, j, k, layer):
    """A probed point: position, probing direction, its deviation (VAR2) and its scan (LAYER)."""
    dev = noise()
    record("PT", name, num(x + i * dev), num(y + j * dev), num(z + k * dev), num(i), num(j), num(k),
           "", "", num(dev), "", "", "", "", "", layer)


def tolerance(keyword, name, nominal, actual, upper, lower):
    dev = actual - nominal
    verdict = "OK" if lower <= dev <= upper else "NOK"
    record(keyword, name, num(nominal), num(actual), num(dev), num(upper), num(lower), verdict)


def plane(name, z, x0, x1, y0, y1, points, tol_name, flatness_max):
    layer = f"Scan {name}"
    per_row = int(math.sqrt(points))
    for n in range(points):
        x = x0 + (x1 - x0) * (n % per_row) / (per_row - 1)
        y = y0 + (y1 - y0) * (n // per_row) / max(1, points // per_row - 1)
        point(f"{name}-{n + 1:03d}", x, y, z, 0.0, 0.0, 1.0, layer)
    record("PLN", name, num((x0 + x1) / 2), num((y0 + y1) / 2), num(z + noise(0.001)), num(0), num(0),
           num(1), "", "", "", "", "", "", "", tol_name, layer, "", "", "", "", "Bridge 07")
    tolerance("TOL", tol_name, 0.0, abs(noise(flatness_max / 3)), flatness_max, 0.0)


def bore(name, x, y, z, diameter, points, upper, position_max, drift=0.0):
    layer = f"Scan {name}"
    r = diameter / 2
    for n in range(points):
        a = 2 * math.pi * n / points
        i, j = math.cos(a), math.sin(a)
        point(f"{name}-{n + 1:02d}", x + r * i, y + r * j, z, -i, -j, 0.0, layer)
    actual_d = diameter + abs(noise(upper / 3))
    record("CIR", name, num(x + drift), num(y + noise(0.003)), num(z), num(0), num(0), num(1), "",
           num(actual_d), "", "", "", "", "", f"DIA_{name}", layer, "", "", "", f"Bore {name}")
    tolerance("TOL", f"DIA_{name}", diameter, actual_d, upper, 0.0)
    position = abs(drift) * 2 + abs(noise(0.004))
    tolerance("TG", f"POS_{name}", 0.0, position, position_max, 0.0)


def header():
    for values in (
        ("VER", "Measuring report", "3.0"),
        ("SET", "Part", "Gearbox housing GH-220"),
        ("SET", "Drawing", "GH-220-00 rev. C"),
        ("SET", "Program", "GH220_OP20"),
        ("OPR", "Operator", "M. Keller", "Shift A"),
        ("MST", "Machine", "Bridge 07", "Probe T3 2 mm"),
        ("SET", "Temperature", "20.4 C"),
        ("SET", "Started", "2026-12-14 06:42"),
        ("END", "Header"),
    ):
        record(*values)


def text(name, *remarks):
    record("TXT", name, "", "", "", "", "", "", "", str(len(remarks)))
    lines.extend(remarks)


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parent.parent / "examples" / "gearbox-housing.csv")
    header()
    record("OPR", "Alignment", "Datum A-B-C", "Fixture GH-F2")
    text("Setup", "Part clamped on fixture GH-F2, pallet 3", "Datums: A mounting face, B bore B1, C bore B2")
    plane("A", 0.0, 20.0, 260.0, 15.0, 165.0, 4, "FLAT_A", 0.020)
    lines.append("")
    bore("B1", 60.0, 90.0, -12.0, 52.0, 8, 0.030, 0.050)
    lines.append("")
    bore("B2", 220.0, 90.0, -12.0, 47.0, 8, 0.025, 0.050)
    record("ALG", "Base alignment", "A", "B1", "B2", "3-2-1")
    lines.append("")
    record("OPR", "Flatness", "Scan mounting face")
    plane("A2", 0.0, 15.0, 265.0, 10.0, 170.0, 49, "FLAT_A2", 0.020)
    lines.append("")
    record("OPR", "Bores", "Bearing seats")
    bore("B3", 140.0, 40.0, -30.0, 62.0, 24, 0.019, 0.040)
    bore("B4", 140.0, 140.0, -30.0, 62.0, 24, 0.019, 0.040, drift=0.031)
    text("Rework", "Position of B4 outside tolerance", "Sent to rework, see order 2026-4471",
         ",Checked by Q. Lang")
    lines.append("")
    record("OPR", "Cylinder", "Shaft seat C1")
    for level, z in enumerate((-10.0, -40.0)):
        for n in range(12):
            a = 2 * math.pi * n / 12
            i, j = math.cos(a), math.sin(a)
            point(f"C1-{level + 1}{n + 1:02d}", 140.0 + 17.5 * i, 90.0 + 17.5 * j, z, -i, -j, 0.0, "Scan C1")
    diameter = 35.0 + abs(noise(0.004))
    record("CYL", "C1", num(140.0), num(90.0), num(-25.0), num(0), num(0), num(1), "", num(diameter),
           num(30.0), "", "", "", "", "DIA_C1", "Scan C1", "", "", "", "", "Bridge 07")
    tolerance("TOL", "DIA_C1", 35.0, diameter, 0.016, 0.0)
    tolerance("TG", "CYL_C1", 0.0, abs(noise(0.003)), 0.010, 0.0)
    lines.append("")
    record("OPR", "Side faces", "Datum planes D and E")
    plane("D", -60.0, 20.0, 260.0, 20.0, 160.0, 25, "PAR_D", 0.030)
    plane("E", -60.0, 20.0, 260.0, 20.0, 160.0, 25, "PAR_E", 0.030)
    lines.append("")
    record("OPR", "Slot", "Oil groove S1")
    for n in range(16):
        point(f"S1-{n + 1:02d}", 40.0 + 10.0 * (n % 8), 20.0 + 8.0 * (n // 8), -5.0, 0.0, 1.0 - 2 * (n // 8), 0.0, "Scan S1")
    slot = [num(75.0), num(24.0), num(-5.0), num(1), num(0), num(0), "", num(70.0), num(8.02)]
    record("SLT", "S1", *slot, "", "", "", "", "WID_S1", "Scan S1", "", "", num(4.0), "Slot S1", "", "", "", num(0), num(0), num(1))
    tolerance("TOL", "WID_S1", 8.0, 8.02, 0.036, 0.0)
    lines.append("")
    record("OPR", "Reference sphere", "Probe check")
    for n in range(9):
        a, b = 2 * math.pi * n / 9, math.pi / 4
        i, j, k = math.cos(a) * math.sin(b), math.sin(a) * math.sin(b), math.cos(b)
        point(f"SPH-{n + 1:02d}", 300.0 + 12.5 * i, 0.0 + 12.5 * j, 50.0 + 12.5 * k, -i, -j, -k, "Scan SPH")
    record("SPH", "REF", num(300.0), num(0.0), num(50.0), num(0), num(0), num(1), "", num(25.0002))
    lines.append("")
    record("OPR", "Relations", "Distances and angle")
    distance = 160.0 + noise(0.01)
    record("DIST", "D_B1_B2", num(140.0), num(90.0), num(-12.0), num(1), num(0), num(0), "", num(distance),
           "", "", "", "", "", "DST_B1_B2", "Relations")
    tolerance("TOL", "DST_B1_B2", 160.0, distance, 0.050, -0.050)
    angle = 90.0 + noise(0.01)
    record("ANG", "ANG_A_D", num(0), num(0), num(0), num(0), num(0), num(1), "", num(angle), "",
           num(0), num(1), num(0), "", "ANG_A_D", "Relations")
    tolerance("TOL", "ANG_A_D", 90.0, angle, 0.050, -0.050)
    lines.append("")
    record("MST", "Master check", "Bridge 07", "Sphere REF 25.0002")
    record("OPR", "Finished", "M. Keller", "2026-12-14 07:19")
    text("Result", "1 of 17 tolerances outside: POS_B4")
    record("END", "Report")
    out.write_bytes(("\r\n".join(lines) + "\r\n").encode("ascii"))
    print(f"wrote {out}: {len(lines)} lines")


if __name__ == "__main__":
    main()
