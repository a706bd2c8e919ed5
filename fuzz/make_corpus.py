#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus into fuzz/corpus/: small PCX files, each
showing one thing the passes must get right."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def header(bytes_per_line, ymin, ymax, xmin=0, bits=1, planes=1, xmax=None):
    if xmax is None:
        xmax = (xmin + bytes_per_line * 8 - 1) & 0xFFFF
    h = bytearray(128)
    h[0], h[1], h[2], h[3] = 10, 5, 1, bits
    struct.pack_into("<HHHHHH", h, 4, xmin, ymin, xmax, ymax, 300, 300)
    h[19:22] = b"\xff\xff\xff"  # colormap entry 1 white
    h[65] = planes
    struct.pack_into("<HH", h, 66, bytes_per_line, 1)
    return bytes(h)


def encode(rows):
    """Each row by itself, runs of at most 63, a header for 3+ or >= 0xC0."""
    out = bytearray()
    for row in rows:
        i = 0
        while i < len(row):
            v, n = row[i], 1
            while i + n < len(row) and row[i + n] == v and n < 63:
                n += 1
            if n > 2 or v >= 0xC0:
                out += bytes([0xC0 + n, v])
            else:
                out += bytes([v] * n)
            i += n
    return bytes(out)


def page(width, height, marks):
    rows = [[0xFF] * width for _ in range(height)]
    for r, c, v in marks:
        rows[r][c] = v
    return rows


SEEDS = {
    "bordered": header(8, 0, 5) + encode(page(8, 6, [(1, 2, 0x0F), (4, 5, 0x00)])),
    "blank": header(4, 0, 3) + encode(page(4, 4, [])),
    "runs-across-rows": header(3, 0, 3) + bytes([0xC4, 0xFF, 0xC5, 0x00, 0xC2, 0xFF, 0x01]),
    "empty-runs": header(2, 0, 1) + bytes([0xC0, 0x12, 0xC2, 0xFF, 0xC0, 0xC0, 0x00, 0xC1, 0xFF]),
    "high-values": header(4, 10, 11) + encode([[0xC0, 0xC0, 0xFE, 0xFF], [0xFF, 0xC5, 0xC5, 0xC5]]),
    "pieces-of-63": header(130, 0, 1) + encode([[0x00] * 130, [0xFF] * 64 + [0x7E] * 66]),
    "truncated": header(4, 0, 3) + bytes([0xC8, 0xFF, 0xC3]),
    "colour": header(4, 0, 0, bits=8) + bytes([0xC4, 0x00]),
    "no-rows": header(3, 9, 4) + bytes([0x00]),
    "no-bytes": header(0, 0, 9),
    "last-rows": header(1, 65533, 65535) + bytes([0xC2, 0xFF, 0x3C]),
    "odd-width-black-fill": header(5, 2, 4, xmin=16, xmax=16 + 35)
    + encode([[0xFF, 0xFF, 0xFF, 0xFF, 0xF0], [0xFF, 0x00, 0xFF, 0xFF, 0xF0], [0xFF] * 4 + [0xF0]]),
    "run-past-the-end": header(2, 0, 1) + bytes([0xC3, 0xFF, 0xC5, 0x00]),
}


def main():
    os.makedirs(os.path.join(HERE, "corpus"), exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(HERE, "corpus", name + ".pcx"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
