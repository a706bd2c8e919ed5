#!/usr/bin/env python3
"""Reads what edgecut writes with two independent PCX readers, netpbm's
pcxtoppm and Pillow, and checks that the output's pixels are the input's
pixels inside the box: the box's byte columns times eight, clipped to what
the input's window shows, and its rows. A blank page must come back whole.

    readers_test.py EDGECUT SAMPLE.pcx
"""
import io
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pcxgen import decode_rows, encode, fields, header, page  # noqa: E402

from PIL import Image  # noqa: E402


def read_pcxtoppm(path):
    """White (True) or black per pixel, rows of the window, by pcxtoppm."""
    ppm = subprocess.run(["pcxtoppm", path], capture_output=True, check=True).stdout
    f = io.BytesIO(ppm)
    tokens = []
    while len(tokens) < 4:
        line = f.readline()
        tokens += line.split(b"#")[0].split()
    assert tokens[0] == b"P6", tokens
    width, height = int(tokens[1]), int(tokens[2])
    pixels = f.read()
    return [[pixels[(y * width + x) * 3] > 127 for x in range(width)]
            for y in range(height)]


def read_pillow(path):
    image = Image.open(path).convert("L")
    width, height = image.size
    data = image.tobytes()
    return [[data[y * width + x] > 127 for x in range(width)] for y in range(height)]


def box_of(data):
    """(first column, last column, first row, last row) in bytes and row
    indexes from the top, or None for a blank page."""
    rows = decode_rows(data)
    marks = [(r, c) for r, row in enumerate(rows) for c, v in enumerate(row) if v != 0xFF]
    if not marks:
        return None
    return (min(c for _, c in marks), max(c for _, c in marks),
            min(r for r, _ in marks), max(r for r, _ in marks))


def cases(sample):
    black_fill = page(5, 4, [(1, 1, 0x00), (2, 3, 0x0F)])
    for row in black_fill:
        row[4] &= 0xE0  # pixels 35..39 are fill, padded with black
    high = page(4, 3, [(1, 0, 0xC0), (1, 1, 0xC0), (1, 2, 0xC5), (2, 3, 0xFE)])
    with open(sample, "rb") as f:
        sample_bytes = f.read()
    return [
        ("odd BytesPerLine", header(5, 0, 5) + encode(page(5, 6, [(2, 1, 0x7F), (3, 3, 0xFE)]))),
        ("Xmin and Ymin offsets", header(4, 100, 104, xmin=16)
         + encode(page(4, 5, [(1, 2, 0x00), (3, 1, 0x3C)]))),
        ("white fill past Xmax", header(5, 0, 3, xmax=34)
         + encode([[v | 0x1F if c == 4 else v for c, v in enumerate(row)]
                   for row in page(5, 4, [(1, 1, 0x00), (2, 3, 0x0F)])])),
        ("black fill past Xmax", header(5, 0, 3, xmax=34) + encode(black_fill)),
        ("runs across rows", header(3, 0, 3)
         + bytes([0xC4, 0xFF, 0xC5, 0x00, 0xC2, 0xFF, 0x01])),
        ("values of 0xC0 and more", header(4, 0, 2) + encode(high)),
        ("blank page", header(4, 0, 3) + encode(page(4, 4, []))),
        ("sample page", sample_bytes),
    ]


def pixels(data):
    """The input's window as white (True) or black per pixel, decoded here."""
    xmin, _, xmax, _, _ = fields(data)
    width = xmax - xmin + 1
    return [[bool(row[x // 8] >> (7 - x % 8) & 1) for x in range(width)]
            for row in decode_rows(data)]


def check(data, edgecut, tmp, notes):
    """Problems with edgecut's output of data, as each reader sees it."""
    src = os.path.join(tmp, "in.pcx")
    dst = os.path.join(tmp, "out.pcx")
    with open(src, "wb") as f:
        f.write(data)
    run = subprocess.run([edgecut, src, dst], capture_output=True)
    if run.returncode != 0:
        return [f"edgecut exited {run.returncode}: {run.stdout!r}"]
    xmin, _, xmax, _, _ = fields(data)
    before = pixels(data)
    box = box_of(data)
    if box is None:
        want = before
    else:
        first_col, last_col, first_row, last_row = box
        x0 = first_col * 8
        x1 = min(last_col * 8 + 7, xmax - xmin)  # what the input's window shows
        want = [row[x0:x1 + 1] for row in before[first_row:last_row + 1]]
    problems = []
    for reader_name, reader in (("pcxtoppm", read_pcxtoppm), ("Pillow", read_pillow)):
        # The reader must see the input as we do, where it reads it at all.
        try:
            if reader(src) != before:
                problems.append(f"{reader_name} reads the input otherwise")
        except Exception as e:
            notes.append(f"{reader_name} refuses the input: {e}")
        try:
            after = reader(dst)
        except Exception as e:
            problems.append(f"{reader_name} refuses the output: {e}")
            continue
        got = [row[:len(want[0])] if want else row for row in after]
        if len(after) != len(want):
            problems.append(f"{reader_name}: {len(after)} rows, want {len(want)}")
        elif got != want:
            problems.append(f"{reader_name}: pixels differ inside the box")
    return problems


def main():
    edgecut, sample = sys.argv[1], sys.argv[2]
    passed = failed = 0
    with tempfile.TemporaryDirectory() as tmp:
        for name, data in cases(sample):
            notes = []
            problems = check(data, edgecut, tmp, notes)
            for n in notes:
                print(f"note {name}: {n}")
            if problems:
                failed += 1
                for p in problems:
                    print(f"FAIL {name}: {p}")
            else:
                passed += 1
                print(f"ok   {name}")
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
