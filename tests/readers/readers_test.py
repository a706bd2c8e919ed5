#!/usr/bin/env python3
"""Reads what edgecut writes with two independent PCX readers, netpbm's
pcxtoppm and Pillow, and checks that the output's pixels are the input's
pixels inside the box: the box's byte columns times eight, clipped to what
the input's window shows, and its rows. A blank page must come back whole.

Then files written by other programs: netpbm's ppmtopcx and Pillow at widths
800, 803 and 2550 and blank, where -p must give what pnmcrop -white gives;
the same with dust, where -p -d 8 must give the box of pbmclean -black
-extended -minneighbors=8 | pnmcrop -white and the input's pixels in it; and
ImageMagick's (white stored as clear bits, where it is installed), where
-p -b black and -p -b auto must give the box of its ink. Then the pages of
paper_cases: ImageMagick's 1-bit pages, framed too, a scan with a dark
corner and grey paper, cropped with -p alone and with --fuzz against
ImageMagick's -fuzz and -trim.

Then pages of 8 bits, in 1 plane and in 3, by ImageMagick, Pillow and
netpbm, and the same pages with Encoding 0: -p and -p -b top-left must
give pnmcrop's box, and pcxtoppm, Pillow and ImageMagick must read the output as
the input's pixels there; and those pages with dust, where -p -d 8 must
give netpbm's box for the same recipe. A page without a palette whose crop
would end like one must still read as its greys.

    readers_test.py EDGECUT SAMPLE.pcx
"""
import io
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pcxgen import decode_rows, encode, fields, header, page  # noqa: E402
import paper_cases  # noqa: E402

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


def read_ppm(ppm):
    """White (True) or black per pixel of a binary PPM."""
    f = io.BytesIO(ppm)
    tokens = []
    while len(tokens) < 4:
        tokens += f.readline().split(b"#")[0].split()
    assert tokens[0] == b"P6", tokens
    width, height = int(tokens[1]), int(tokens[2])
    pixels = f.read()
    return [[pixels[(y * width + x) * 3] > 127 for x in range(width)]
            for y in range(height)]


def drawn_page(width, height, marks):
    """A white Pillow image of mode 1 with black rectangles (x0, y0, x1, y1)."""
    from PIL import ImageDraw
    image = Image.new("1", (width, height), 1)
    draw = ImageDraw.Draw(image)
    for box in marks:
        draw.rectangle(box, fill=0)
    return image


def writers(tmp):
    """(name, path) of PCX files written by other programs: netpbm's
    ppmtopcx and Pillow at widths 800, 803 and 2550, and blank pages."""
    made = []
    for width in (800, 803, 2550):
        height = 120
        marks = [(37, 11, 41 + width // 3, 13), (width - 53, 90, width - 50, 104)]
        for blank in (False, True):
            image = drawn_page(width, height, [] if blank else marks)
            label = f"{width}{' blank' if blank else ''}"
            pbm = os.path.join(tmp, f"w{label}.pbm".replace(" ", "-"))
            image.save(pbm)
            netpbm = pbm[:-4] + "-netpbm.pcx"
            with open(netpbm, "wb") as f:
                subprocess.run(["ppmtopcx", pbm], stdout=f, stderr=subprocess.DEVNULL,
                               check=True)
            made.append((f"ppmtopcx {label}", netpbm))
            pillow = pbm[:-4] + "-pillow.pcx"
            image.save(pillow)
            made.append((f"Pillow {label}", pillow))
    return made


def check_pixels(edgecut, src, tmp, options=()):
    """Problems with edgecut -p against pnmcrop -white on the same file."""
    dst = os.path.join(tmp, "pixels-out.pcx")
    run = subprocess.run([edgecut, "-p", *options, src, dst], capture_output=True)
    if run.returncode != 0:
        return [f"edgecut -p exited {run.returncode}: {run.stdout!r}"]
    ppm = subprocess.run(["pcxtoppm", src], capture_output=True, check=True).stdout
    cropped = subprocess.run(["pnmcrop", "-white", "-blank-image=pass"], input=ppm, capture_output=True,
                             check=True).stdout
    want = read_ppm(cropped)
    problems = []
    readers = [("pcxtoppm", read_pcxtoppm)]
    # Pillow reads a 1-bit file by its bits, not by its palette: where it
    # sees the input otherwise than pcxtoppm does, only pcxtoppm can judge.
    if read_pillow(src) == read_ppm(ppm):
        readers.append(("Pillow", read_pillow))
    for reader_name, reader in readers:
        try:
            got = reader(dst)
        except Exception as e:
            problems.append(f"{reader_name} refuses the output: {e}")
            continue
        if got != want:
            problems.append(f"{reader_name}: {len(got[0]) if got else 0}x{len(got)}, "
                            f"pnmcrop gives {len(want[0]) if want else 0}x{len(want)}")
    return problems


def speckled_writers(tmp):
    """(name, path) of pages with dust, by ppmtopcx and Pillow: specks of 1
    to 8 pixels (a dot, a diagonal, a square, a bar) around the text and one
    inside its box, and on some pages a group of 9 pixels, which stays."""
    made = []
    for width in (803, 2550):
        height = 200
        text = [(100, 60, 100 + width // 3, 64), (120, 80, 140, 130)]
        specks = [(3, 3, 3, 3), (width - 2, 1, width - 1, 1), (width - 9, 190, width - 8, 193),
                  (50, 150, 51, 151), (110, 100, 110, 100), (width - 60, 20, width - 53, 20)]
        diagonal = [(20 + i, 170 + i, 20 + i, 170 + i) for i in range(3)]
        for nine in (False, True):
            marks = text + specks + diagonal + ([(width - 30, 150, width - 28, 152)] if nine else [])
            image = drawn_page(width, height, marks)
            label = f"{width}{' and nine' if nine else ''}"
            pbm = os.path.join(tmp, f"dust{label}.pbm".replace(" ", "-"))
            image.save(pbm)
            netpbm = pbm[:-4] + "-netpbm.pcx"
            with open(netpbm, "wb") as f:
                subprocess.run(["ppmtopcx", pbm], stdout=f, stderr=subprocess.DEVNULL,
                               check=True)
            made.append((f"ppmtopcx dust {label}", netpbm))
            pillow = pbm[:-4] + "-pillow.pcx"
            image.save(pillow)
            made.append((f"Pillow dust {label}", pillow))
    return made


def check_despeckle(edgecut, src, tmp):
    """Problems with edgecut -p -d 8 against netpbm's recipe: the box that
    pnmcrop -white finds after pbmclean -black -extended -minneighbors=8,
    and the original's pixels in that box, specks inside it kept."""
    ppm = subprocess.run(["pcxtoppm", src], capture_output=True, check=True).stdout
    pbm = subprocess.run(["ppmtopgm"], input=ppm, capture_output=True, check=True).stdout
    pbm = subprocess.run(["pgmtopbm", "-threshold"], input=pbm, capture_output=True,
                         check=True).stdout
    cleaned = subprocess.run(["pbmclean", "-black", "-extended", "-minneighbors=8"],
                             input=pbm, capture_output=True, check=True).stdout
    report = subprocess.run(["pnmcrop", "-white", "-blank-image=pass", "-reportfull"],
                            input=cleaned, capture_output=True, check=True).stdout.split()
    left, right, top, bottom = (-int(v) for v in report[:4])
    width, height = int(report[4]), int(report[5])
    full = read_ppm(ppm)
    problems = []
    geometry = f"{width}x{height}+{left}+{top}"
    run = subprocess.run([edgecut, "-r", "-p", "-d", "8", src], capture_output=True, text=True)
    got = run.stdout.split(" ")[0] if run.returncode == 0 else f"exit {run.returncode}"
    if got != geometry:
        problems.append(f"edgecut -r -p -d 8 gives {got}, netpbm {geometry}")
    dst = os.path.join(tmp, "despeckled.pcx")
    run = subprocess.run([edgecut, "-p", "-d", "8", src, dst], capture_output=True)
    if run.returncode != 0:
        return problems + [f"edgecut -p -d 8 exited {run.returncode}"]
    want = [row[left:left + width] for row in full[top:top + height]]
    if read_pcxtoppm(dst) != want:
        problems.append("pcxtoppm: the output is not the input's pixels in the box")
    return problems


def imagemagick_cases(edgecut, tmp):
    """ImageMagick reads a 1-bit PCX file as set bits black and writes it so:
    a page it calls white with black ink has white stored as clear bits.
    -b black and -b auto must crop to its ink, the set bits, as our own
    decoder sees them."""
    convert = "/usr/bin/convert-im6.q16"
    if not os.path.exists(convert):
        return []
    page_pcx = os.path.join(tmp, "for-magick.pcx")
    drawn_page(803, 60, [(100, 7, 300, 9), (700, 50, 702, 51)]).save(page_pcx)
    src = os.path.join(tmp, "magick.pcx")
    # It sees our white as black; negated, the page is white again to it.
    subprocess.run([convert, page_pcx, "-negate", src], check=True)
    with open(src, "rb") as f:
        data = f.read()
    ink = pixels(data)  # set bits, which pixels() calls white
    marks = [(x, y) for y, row in enumerate(ink) for x, v in enumerate(row) if v]
    x0, x1 = min(x for x, _ in marks), max(x for x, _ in marks)
    y0, y1 = min(y for _, y in marks), max(y for _, y in marks)
    want = [row[x0:x1 + 1] for row in ink[y0:y1 + 1]]
    results = []
    for option in ("black", "auto"):
        dst = os.path.join(tmp, f"magick-{option}.pcx")
        run = subprocess.run([edgecut, "-p", "-b", option, src, dst], capture_output=True)
        problems = []
        if (x0, y0, x1, y1) != (100, 7, 702, 51):
            problems.append(f"ImageMagick's ink is at {(x0, y0, x1, y1)}, not where it was drawn")
        if run.returncode != 0:
            problems.append(f"edgecut exited {run.returncode}")
        else:
            with open(dst, "rb") as f:
                got = pixels(f.read())
            if got != want:
                problems.append(f"{len(got[0]) if got else 0}x{len(got)}, "
                                f"want {len(want[0])}x{len(want)} of the same pixels")
        results.append((f"ImageMagick, -p -b {option}", problems))
    return results


def read_rgb(tool, path):
    """The pixels of a PCX file as (width, height, RGB bytes), read by one of
    three readers."""
    if tool == "pcxtoppm":
        ppm = subprocess.run(["pcxtoppm", path], capture_output=True,
                             check=True).stdout
    elif tool == "ImageMagick":
        ppm = subprocess.run(["/usr/bin/convert-im6.q16", path, "ppm:-"],
                             capture_output=True, check=True).stdout
    else:
        image = Image.open(path).convert("RGB")
        return image.size[0], image.size[1], image.tobytes()
    image = Image.open(io.BytesIO(ppm)).convert("RGB")
    return image.size[0], image.size[1], image.tobytes()


def deep_writers(tmp, dust=False):
    """(name, path) of pages of 8 bits by other programs: ImageMagick
    (-monochrome, -type bilevel, a grey page), Pillow (L, P, RGB) and netpbm
    (ppmtopcx -8bit, -24bit), all of one drawing, 203 pixels wide; with dust,
    specks of 1 to 8 pixels around it (one on the edge, one inside its box)."""
    from PIL import ImageDraw
    image = Image.new("L", (203, 61), 255)
    draw = ImageDraw.Draw(image)
    draw.rectangle((20, 7, 150, 9), fill=0)
    draw.rectangle((180, 50, 182, 52), fill=90)
    if dust:
        for speck in ((3, 3, 3, 3), (201, 0, 202, 0), (190, 20, 191, 21),
                      (5, 40, 12, 40), (100, 30, 100, 30)):
            draw.rectangle(speck, fill=0)
        for i in range(3):
            draw.point((60 + i, 55 + i), fill=0)
    prefix = "deep-dust" if dust else "deep"
    grey = os.path.join(tmp, prefix + ".pgm")
    colour = os.path.join(tmp, prefix + ".ppm")
    image.save(grey)
    image.convert("RGB").save(colour)
    made = []
    convert = "/usr/bin/convert-im6.q16"
    if os.path.exists(convert):
        for name, args in (("-monochrome", ["-monochrome"]),
                           ("-type bilevel", ["-type", "bilevel"]),
                           ("a grey page", [])):
            path = os.path.join(tmp, f"{prefix}-magick{len(made)}.pcx")
            subprocess.run([convert, grey] + args + [path], check=True)
            made.append((f"ImageMagick {name}", path))
    for mode in ("L", "P", "RGB"):
        path = os.path.join(tmp, f"{prefix}-pillow-{mode}.pcx")
        image.convert(mode).save(path)
        made.append((f"Pillow {mode}", path))
    for depth in ("-8bit", "-24bit"):
        path = os.path.join(tmp, f"{prefix}-netpbm{depth}.pcx")
        with open(path, "wb") as f:
            subprocess.run(["ppmtopcx", depth, colour], stdout=f,
                           stderr=subprocess.DEVNULL, check=True)
        made.append((f"ppmtopcx {depth}", path))
    return made


def deep_raw(src, tmp):
    """The same page with Encoding 0: its rows decoded and stored as they
    stand (ImageMagick reads such files)."""
    with open(src, "rb") as f:
        data = f.read()
    _, ymin, _, ymax, bpl = fields(data)
    need = (ymax - ymin + 1) * bpl * data[65]
    out, i = bytearray(), 128
    while len(out) < need:
        c = data[i]
        i += 1
        if c >= 0xC0:
            out += bytes([data[i]]) * (c - 0xC0)
            i += 1
        else:
            out.append(c)
    path = src[:-4] + "-raw.pcx"
    with open(path, "wb") as f:
        f.write(data[:2] + b"\0" + data[3:128] + bytes(out[:need]) + data[i:])
    return path


def check_deep(edgecut, src, options, tmp, readers):
    """Problems with edgecut -p (and options) on a page of 8 bits: the box
    must be pnmcrop's, and every reader must read the output as the input's
    pixels in that box."""
    dst = os.path.join(tmp, "deep-out.pcx")
    run = subprocess.run([edgecut, "-p"] + options + [src, dst],
                         capture_output=True)
    if run.returncode != 0:
        return [f"edgecut exited {run.returncode}: {run.stdout!r}"]
    problems = []
    # pnmcrop on what the first reader sees; the others must agree with it.
    width, height, rgb = read_rgb(readers[0], src)
    ppm = b"P6 %d %d 255\n" % (width, height) + rgb
    crop = ["-bg-corner=topleft"] if "top-left" in options else ["-white"]
    cropped = subprocess.run(["pnmcrop", "-blank-image=pass"] + crop,
                             input=ppm, capture_output=True, check=True).stdout
    want = Image.open(io.BytesIO(cropped)).convert("RGB")
    for reader in readers:
        try:
            got = read_rgb(reader, dst)
        except Exception as e:
            problems.append(f"{reader} refuses the output: {e}")
            continue
        if reader != readers[0] and read_rgb(reader, src) != (width, height, rgb):
            problems.append(f"{reader} reads the input otherwise")
        if got != (want.size[0], want.size[1], want.tobytes()):
            problems.append(f"{reader}: {got[0]}x{got[1]}, pnmcrop gives "
                            f"{want.size[0]}x{want.size[1]}")
    return problems


def check_palette_lookalike(edgecut, tmp, readers):
    """Problems with edgecut -p on a page of 8 bits without a palette whose
    crop's data ends in a 12 and 768 bytes: every reader must read the output
    as Pillow reads the input (256 greys), in pnmcrop's box."""
    rows = page(40, 31, [])
    for y in range(25):
        for x in range(32):
            rows[3 + y][4 + x] = 12 if (x, y) == (31, 0) else 13 + (x + y) % 2
    data = header(40, 0, 30, bits=8, xmax=39) + encode(rows)
    assert data[-769] != 12, "the input itself must not end like a palette"
    src = os.path.join(tmp, "lookalike.pcx")
    dst = os.path.join(tmp, "lookalike-out.pcx")
    with open(src, "wb") as f:
        f.write(data)
    # Most of this page is the dark block: white is named, not found.
    run = subprocess.run([edgecut, "-p", "-b", "white", src, dst],
                         capture_output=True)
    if run.returncode != 0:
        return [f"edgecut exited {run.returncode}: {run.stdout!r}"]
    width, height, rgb = read_rgb("Pillow", src)
    ppm = b"P6 %d %d 255\n" % (width, height) + rgb
    cropped = subprocess.run(["pnmcrop", "-white"], input=ppm,
                             capture_output=True, check=True).stdout
    want = Image.open(io.BytesIO(cropped)).convert("RGB")
    problems = []
    for reader in readers:
        try:
            got = read_rgb(reader, dst)
        except Exception as e:
            problems.append(f"{reader} refuses the output: {e}")
            continue
        if got != (want.size[0], want.size[1], want.tobytes()):
            problems.append(f"{reader}: {got[0]}x{got[1]} of other pixels, "
                            f"pnmcrop gives {want.size[0]}x{want.size[1]}")
    return problems


def main():
    edgecut, sample = sys.argv[1], sys.argv[2]
    passed = failed = 0

    def tell(name, problems, notes=()):
        nonlocal passed, failed
        for n in notes:
            print(f"note {name}: {n}")
        if problems:
            failed += 1
            for p in problems:
                print(f"FAIL {name}: {p}")
        else:
            passed += 1
            print(f"ok   {name}")

    with tempfile.TemporaryDirectory() as tmp:
        for name, data in cases(sample):
            notes = []
            problems = check(data, edgecut, tmp, notes)
            tell(name, problems, notes)
        for name, path in writers(tmp):
            tell(f"-p on {name}", check_pixels(edgecut, path, tmp))
            # netpbm stores a blank page's white as clear bits and says so
            # in the palette, as pcxtoppm reads it.
            tell(f"-p -b palette on {name}",
                 check_pixels(edgecut, path, tmp, ("-b", "palette")))
            if name.endswith("blank"):
                for options in (["-b", "palette"], []):
                    said = subprocess.run([edgecut, "-r", "-p", *options, path],
                                          capture_output=True, text=True).stdout
                    tell(f"-r {' '.join(['-p', *options])} on {name}",
                         [] if said.startswith("0x0+0+0 ") else [f"says {said!r}"])
        for name, path in speckled_writers(tmp):
            tell(f"-p -d 8 on {name}", check_despeckle(edgecut, path, tmp))
        for name, problems in imagemagick_cases(edgecut, tmp):
            tell(name, problems)
        for name, problems in paper_cases.cases(edgecut, tmp):
            tell(name, problems)
        magick = os.path.exists("/usr/bin/convert-im6.q16")
        readers = ["pcxtoppm", "Pillow"] + (["ImageMagick"] if magick else [])
        for name, path in deep_writers(tmp):
            for options in ([], ["-b", "top-left"]):
                label = " ".join(["-p"] + options)
                tell(f"{label} on {name}",
                     check_deep(edgecut, path, options, tmp, readers))
            if magick:
                # Of the three, only ImageMagick reads rows without code.
                tell(f"-p on {name}, Encoding 0",
                     check_deep(edgecut, deep_raw(path, tmp), [], tmp,
                                ["ImageMagick"]))
        tell("-p on data ending like a palette",
             check_palette_lookalike(edgecut, tmp, readers))
        for name, path in deep_writers(tmp, dust=True):
            tell(f"-p -d 8 on {name} with dust", check_despeckle(edgecut, path, tmp))
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
