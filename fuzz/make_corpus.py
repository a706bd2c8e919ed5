#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus into fuzz/corpus/: small PCX files, each
showing one thing the passes must get right, and DCX files, among them one
of every fault of a directory."""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "readers"))
from pcxgen import encode, header, page  # noqa: E402


def with_rules(data, flags, margin=0, groups=0):
    """The same file with crop rules in the header's filler: byte 74 bit 0
    pixels, bit 1 black background, bits 2-5 sides off (left, right, top,
    bottom); byte 75 the margin; byte 76 bit 7 the edges' groups left out,
    bits 0-6 the largest speck (see crop_fuzzer.cc)."""
    data = bytearray(data)
    data[74], data[75], data[76] = flags, margin, groups
    return bytes(data)


PIXELS, BLACK, NO_LEFT, NO_RIGHT, NO_TOP, NO_BOTTOM, TOP_LEFT = 1, 2, 4, 8, 16, 32, 64


def raw(data):
    """The same header with Encoding 0, over data stored as it stands."""
    return data[:2] + b"\0" + data[3:]


GREYS = bytes(i for i in range(256) for _ in range(3))
EDGES = 0x80

SEEDS = {
    "raw-rows": raw(header(3, 0, 3)) + bytes([0xFF, 0xC5, 0xFF, 0xC0, 0x00, 0xFF] + [0xFF] * 6),
    "raw-rows-pixels": with_rules(raw(header(3, 0, 2, xmax=20)) + bytes([0xFF, 0xC5, 0xFF] * 3), PIXELS),
    "indexes-with-palette": header(5, 0, 2, bits=8, xmax=4)
    + encode([[0xFF, 0xFF, 0x07, 0xFF, 0x07], [0xFF] * 5, [0x07, 0xFF, 0xFF, 0xFF, 0x10]])
    + b"\x0c" + GREYS[:21] + b"\xff\xff\xff" + GREYS[24:],
    "colours-runs-across-planes": with_rules(
        header(4, 0, 1, bits=8, planes=3, xmax=2)
        + bytes([0xC6, 0xFF, 0x00, 0xC7, 0xFF, 0xC2, 0x80, 0xC8, 0xFF, 0xC1, 0x12]), TOP_LEFT),
    "colours-raw-margin": with_rules(
        raw(header(3, 0, 2, bits=8, planes=3)) + bytes([0xFF] * 12 + [0, 0xFF, 0xFF] + [0xFF] * 12), PIXELS, 1),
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
    "pixels-shifted": with_rules(
        header(4, 0, 3, xmin=3, xmax=3 + 27)
        + encode(page(4, 4, [(1, 1, 0xF7), (2, 2, 0xEF), (3, 3, 0xFE)])), PIXELS),
    "pixels-black-margin": with_rules(
        header(3, 0, 4) + encode([[0x00] * 3, [0x00, 0x10, 0x00], [0x00] * 3,
                                  [0x00, 0x00, 0x01], [0x00] * 3]), PIXELS | BLACK, 2),
    "pixels-fill-runs-across-rows": with_rules(
        header(2, 0, 3, xmax=11) + bytes([0xC3, 0xFF, 0xC3, 0xF7, 0xC2, 0xFF]), PIXELS),
    "pixels-whole-row-sides-off": with_rules(
        header(2, 5, 8, xmin=9, xmax=4) + encode(page(2, 4, [(2, 1, 0xFE)])),
        PIXELS | NO_LEFT | NO_BOTTOM, 1),
    "pixels-wrapping-window-margin": with_rules(
        header(4, 0, 1, xmin=65530, xmax=10) + encode(page(4, 2, [(1, 1, 0x7F), (1, 3, 0xFB)])),
        PIXELS, 3),
    "bytes-black-margin-top-off": with_rules(
        header(5, 0, 5) + encode([[0x00] * 5] * 3 + [[0x00, 0x00, 0x08, 0x00, 0x00]] + [[0x00] * 5] * 2),
        BLACK | NO_TOP, 9),
    # A frame, a speck and a U whose arms join four rows down.
    "pixels-frame-dust-u": with_rules(
        header(3, 0, 7, xmax=20) + encode(
            [[0x00, 0x00, 0x07], [0x7F, 0xFF, 0xF7], [0x6F, 0xBF, 0xF7], [0x6F, 0xBF, 0xF7],
             [0x6F, 0xBF, 0xF7], [0x70, 0x7F, 0xF7], [0x7F, 0xFD, 0xF7], [0x00, 0x00, 0x07]]),
        PIXELS, 0, EDGES | 3),
    "bytes-black-fill-edges": with_rules(
        header(2, 0, 3, xmax=9) + encode([[0xFF, 0xC0], [0xE7, 0xC0], [0xE7, 0xC0], [0xFF, 0xC0]]),
        0, 1, EDGES),
    "pixels-runs-across-rows-dust": with_rules(
        header(1, 0, 7) + bytes([0xC4, 0x00, 0xC3, 0xFF, 0xC1, 0xFE]), PIXELS, 0, 31),
    # 8 bits: a frame of index 0 round a speck of 1 and a stroke of 3, runs
    # across rows; then colours, a speck of 2 above a group of 3.
    "indexes-frame-dust-runs-across-rows": with_rules(
        header(6, 0, 4, bits=8, xmax=5)
        + bytes([0xC7, 0x00, 0xC4, 0xFF, 0xC2, 0x00, 0x05, 0xFF, 0xC2, 0x00, 0xC3, 0xFF,
                 0xC2, 0x00, 0xC3, 0xFF, 0x00, 0x00, 0xC6, 0x00]),
        PIXELS, 0, EDGES | 1),
    "colours-dust": with_rules(
        header(5, 0, 4, bits=8, planes=3)
        + encode([[0xFF] * 15, [0xFF, 0x00, 0xFF, 0xFF, 0xFF] + [0xFF, 0x00, 0xFF, 0xFF, 0xFF] + [0xFF] * 5,
                  [0xFF] * 15, [0xFF, 0xFF, 0xFF, 0x00, 0x00] * 3, [0xFF, 0xFF, 0xFF, 0x00, 0xFF] * 3]),
        PIXELS, 0, 2),
}


MAGIC = 0x3ADE68B1


def dcx(pages, order=None, gap=0, entries=None):
    """A DCX file of these pages, on disk in `order` with gap bytes before
    each; `entries` replaces the directory's offsets (its ending 0 too)."""
    order = list(range(len(pages))) if order is None else order
    at = 4 + 4 * (len(pages) + 1)
    offsets, body = [0] * len(pages), b""
    for i in order:
        body += b"\x55" * gap
        offsets[i] = at + len(body)
        body += pages[i]
    table = entries if entries is not None else offsets + [0]
    return struct.pack("<%dI" % (len(table) + 1), MAGIC, *table) + body


MARKED = with_rules(header(2, 0, 2) + encode(page(2, 3, [(1, 1, 0x7E)])), PIXELS)
TINY = header(1, 0, 0) + encode([[0x7F]])
DEEP = SEEDS["indexes-with-palette"]
CUT = (header(3, 0, 9) + encode(page(3, 10, [(5, 1, 0x00)])))[:140]

# Documents: pages of every kind, out of order with gaps, and every fault a
# directory can have.
DOCUMENTS = {
    "dcx-pages-out-of-order-gaps": dcx([MARKED, TINY, DEEP, MARKED], [2, 0, 3, 1], 7),
    "dcx-most-pages-of-one-pixel": dcx([TINY] * 1023),
    "dcx-no-ending-zero": dcx([TINY], entries=[16] * 1024),
    "dcx-no-page": dcx([], entries=[0]),
    "dcx-offset-in-directory": dcx([TINY, TINY], entries=[4, 16, 0]),
    "dcx-offset-past-end": dcx([TINY, TINY], entries=[16, 900000, 0]),
    "dcx-one-page-twice": dcx([TINY, TINY], entries=[16, 16, 0]),
    "dcx-header-into-next-page": dcx([TINY, TINY], entries=[16, 40, 0]),
    "dcx-data-into-next-page": dcx([MARKED, TINY], entries=[16, 150, 0]),
    "dcx-truncated-page": dcx([MARKED, CUT]),
    "dcx-page-is-a-dcx": dcx([TINY, dcx([TINY])]),
}


def main():
    os.makedirs(os.path.join(HERE, "corpus"), exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(HERE, "corpus", name + ".pcx"), "wb") as f:
            f.write(data)
    for name, data in DOCUMENTS.items():
        with open(os.path.join(HERE, "corpus", name + ".dcx"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
