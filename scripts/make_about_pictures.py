#!/usr/bin/env python3
"""Draws the about box's two pictures and writes them as PNG files.

backdrop.png: 1400 x 425, a dark, finely textured surface with a soft light from the upper left.
logo.png:     357 x 84 with transparency, the maker's emblem and name.

Standard library only (zlib and struct write the PNG). The output is the same on every run, so the
pictures in the repository can be checked against it: scripts/make_about_pictures.py [OUTDIR]
"""
import math
import os
import struct
import sys
import zlib


def write_png(path, width, height, rows, alpha):
    """rows: one bytes object per row, RGB or RGBA."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    colour_type = 6 if alpha else 2
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    raw = b"".join(b"\x01" + sub_filter(row, 4 if alpha else 3) for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", header))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def sub_filter(row, bpp):
    out = bytearray(row)
    for i in range(len(row) - 1, bpp - 1, -1):
        out[i] = (row[i] - row[i - bpp]) & 0xFF
    return bytes(out)


class Lcg:
    """A small fixed generator, so that the texture never changes between runs or Python versions."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return self.state >> 16


def backdrop(width=1400, height=425):
    # A tile of grain, repeated: the texture looks even and the file stays small.
    tile = 48
    rnd = Lcg(20261215)
    grain = [[(rnd.next() % 9) - 4 for _ in range(tile)] for _ in range(tile)]
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            # Light falls from the upper left and fades into near black; faint diagonal brushing.
            d = math.hypot(x / width, 1.6 * y / height)
            light = max(0.0, 1.0 - d / 1.4)
            brush = 2 if (x + 2 * y) % 7 == 0 else 0
            g = grain[y % tile][x % tile] + brush
            base = 14 + 26 * light * light
            r = int(base + g)
            gg = int(base + 2 + g)
            b = int(base + 6 + g)
            row += bytes((max(0, min(255, r)), max(0, min(255, gg)), max(0, min(255, b))))
        rows.append(bytes(row))
    return width, height, rows


# The letters of the name as 5 x 7 cells.
GLYPHS = {
    "Y": ["X...X", "X...X", ".X.X.", "..X..", "..X..", "..X..", "..X.."],
    "O": [".XXX.", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."],
    "R": ["XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"],
    "N": ["X...X", "XX..X", "X.X.X", "X..XX", "X...X", "X...X", "X...X"],
}


def logo(width=357, height=84, text="YORN", ss=4):
    """Supersampled coverage: every pixel is the mean of ss x ss samples."""
    accent = (230, 120, 40)
    ink = (235, 235, 240)

    def emblem(px, py):
        # A ring with a bar through it, centred in the left square.
        cx, cy, r_out, r_in = 42.0, 42.0, 36.0, 26.0
        d = math.hypot(px - cx, py - cy)
        if r_in <= d <= r_out:
            return True
        return abs(py - cy) <= 5.0 and abs(px - cx) <= r_in - 6.0

    cell = 10.0  # pixels per glyph cell
    top = (height - 7 * cell) / 2
    left = 98.0
    advance = 6 * cell + 2

    def letter(px, py):
        if py < top or py >= top + 7 * cell:
            return False
        k = int((px - left) // advance)
        if px < left or k < 0 or k >= len(text):
            return False
        cx = (px - left - k * advance) / cell
        if cx >= 5:
            return False
        return GLYPHS[text[k]][int((py - top) / cell)][int(cx)] == "X"

    rows = []
    n = ss * ss
    for y in range(height):
        row = bytearray()
        for x in range(width):
            a_emblem = a_text = 0
            for sy in range(ss):
                for sx in range(ss):
                    px = x + (sx + 0.5) / ss
                    py = y + (sy + 0.5) / ss
                    if emblem(px, py):
                        a_emblem += 1
                    elif letter(px, py):
                        a_text += 1
            cover = a_emblem + a_text
            if cover == 0:
                row += b"\0\0\0\0"
                continue
            colour = accent if a_emblem >= a_text else ink
            row += bytes((*colour, round(255 * cover / n)))
        rows.append(bytes(row))
    return width, height, rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src", "app", "pictures")
    os.makedirs(out, exist_ok=True)
    w, h, rows = backdrop()
    write_png(os.path.join(out, "backdrop.png"), w, h, rows, alpha=False)
    w, h, rows = logo()
    write_png(os.path.join(out, "logo.png"), w, h, rows, alpha=True)


if __name__ == "__main__":
    main()
