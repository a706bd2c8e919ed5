#!/usr/bin/env python3
"""--json through the built binary, read back by Python's own JSON parser:
one object a line in operand order, every kind of file name (quotes,
backslashes, control characters, non-ASCII text, bytes that are not UTF-8),
refused files, pages without content, and the boxes of --uniform.

    json_report_test.py EDGECUT
"""
import base64
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "readers"))
import pcxgen  # noqa: E402

EDGECUT = os.path.abspath(sys.argv[1])
failures = []


def check(what, got, want):
    if got != want:
        failures.append(f"{what}: got {got!r}, want {want!r}")


def strict(text):
    """Parses one line as RFC 8259 JSON: no NaN, no repeated keys."""
    def no_constants(name):
        raise ValueError(f"not JSON: {name}")

    def unique(pairs):
        keys = [k for k, _ in pairs]
        if len(keys) != len(set(keys)):
            raise ValueError(f"a key repeated in {keys}")
        return dict(pairs)
    return json.loads(text, parse_constant=no_constants,
                      object_pairs_hook=unique)


def run(args, cwd):
    p = subprocess.run([EDGECUT] + args, cwd=cwd, capture_output=True)
    lines = p.stdout.split(b"\n")
    check(f"{args}: the output ends with a line end", lines[-1], b"")
    records = []
    for line in lines[:-1]:
        # Every line is ASCII-safe UTF-8 text the parser takes whole.
        records.append(strict(line.decode("utf-8")))
    return p.returncode, records


def name_of(record):
    if "file" in record:
        check("file or file_base64, not both", "file_base64" in record, False)
        return os.fsencode(record["file"])
    return base64.b64decode(record["file_base64"], validate=True)


# (name as bytes, valid UTF-8)
NAMES = [
    (b'q"uote.pcx', True),
    (b"back\\slash.pcx", True),
    (b"ctl\x01\x1f\x7f\t\n\r.pcx", True),
    ("ünïcödé ✓ 頁.pcx".encode(), True),
    (b"latin1 \xe9t\xe9.pcx", False),
    (b"cut \xe2\x9c.pcx", False),      # a character cut short
    (b"over \xc0\xaf.pcx", False),     # an overlong slash
    (b"half \xed\xa0\x80.pcx", False), # a UTF-16 surrogate
    (b"plain.pcx", True),
]
# 2 bytes x 4 rows with content at byte 1, row 2: 8x1+8+2, of 16 x 4.
PAGE = pcxgen.header(2, 0, 3) + pcxgen.encode(pcxgen.page(2, 4, [(2, 1, 0x0F)]))
BLANK = pcxgen.header(2, 0, 3) + pcxgen.encode(pcxgen.page(2, 4, []))
OTHER = pcxgen.header(3, 0, 1) + pcxgen.encode(pcxgen.page(3, 2, [(0, 2, 0xF0)]))

with tempfile.TemporaryDirectory() as work:
    wd = os.fsencode(work)
    for name, _ in NAMES:
        with open(os.path.join(wd, name), "wb") as f:
            f.write(PAGE)
    with open(os.path.join(wd, b"blank.pcx"), "wb") as f:
        f.write(BLANK)
    with open(os.path.join(wd, b"other.pcx"), "wb") as f:
        f.write(OTHER)
    with open(os.path.join(wd, b"bad \xff.pcx"), "wb") as f:
        f.write(b"not a page")

    names = [n for n, _ in NAMES]
    operands = names + [b"blank.pcx", b"bad \xff.pcx", b"missing.pcx"]
    status, records = run(["--json"] + operands, wd)
    check("status: the largest", status, 255)
    check("one record an operand", len(records), len(operands))
    for (name, text), record in zip(NAMES, records):
        check(f"{name!r}: given as text exactly when it is UTF-8",
              "file" in record, text)
        check(f"{name!r}: the name", name_of(record), name)
        rest = {k: v for k, v in record.items()
                if k not in ("file", "file_base64")}
        check(f"{name!r}: the box", rest,
              {"left": 8, "top": 2, "width": 8, "height": 1,
               "image_width": 16, "image_height": 4, "content": True})
    blank, bad, missing = records[len(NAMES):]
    check("blank", blank, {"file": "blank.pcx", "left": 0, "top": 0,
                           "width": 0, "height": 0, "image_width": 16,
                           "image_height": 4, "content": False})
    check("bad", bad, {"file_base64": base64.b64encode(b"bad \xff.pcx")
                       .decode(), "status": 2,
                       "error": "Invalid file format (monochrome PCX only)."})
    check("missing", missing, {"file": "missing.pcx", "status": 255,
                               "error": "Cannot open input file."})
    check("the keys in the documented order", list(records[-1]),
          ["file", "status", "error"])
    check("the keys of a box in order", list(blank),
          ["file", "left", "top", "width", "height", "image_width",
           "image_height", "content"])

    # --uniform: every line that page's share of the one box; the union of
    # byte 1, row 2 and byte 2, row 0 is bytes 1..2, rows 0..2.
    status, records = run(["-u", "--json", "plain.pcx", "other.pcx",
                           "blank.pcx"], wd)
    check("uniform: status", status, 0)
    check("uniform", [(r["file"], r["left"], r["top"], r["width"],
                       r["height"], r["image_width"], r["image_height"],
                       r["content"]) for r in records],
          [("plain.pcx", 8, 0, 8, 3, 16, 4, True),
           ("other.pcx", 8, 0, 16, 2, 24, 2, True),
           ("blank.pcx", 8, 0, 8, 3, 16, 4, False)])

    # Pixel mode: image_width is the window.
    with open(os.path.join(wd, b"window.pcx"), "wb") as f:
        f.write(pcxgen.header(2, 0, 3, xmax=10)
                + pcxgen.encode(pcxgen.page(2, 4, [(1, 0, 0xEF)])))
    status, records = run(["-p", "--json", "window.pcx"], wd)
    check("window", records, [{"file": "window.pcx", "left": 3, "top": 1,
                                "width": 1, "height": 1, "image_width": 11,
                                "image_height": 4, "content": True}])

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("ok: --json read back by a JSON parser")
