#!/usr/bin/env python3
"""DCX files judged by real producers and readers: documents that
ImageMagick writes from netpbm's and Pillow's pages, and one this test
writes itself with a gap between pages and the pages out of order on disk,
are cropped with and without -p, -d, -e and -u, and every output is read
back by Pillow and by ImageMagick, page by page: each page must show the
pixels that cropping that page as a PCX file of its own shows (-u: the
pages as files of their own in one run). A document of pages of 8 bits in
one plane keeps each page's palette.

    dcx_readers_test.py EDGECUT
"""
import io
import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw

CONVERT = "/usr/bin/convert-im6.q16"
MAGIC = 0x3ADE68B1


def drawn(width, height, seed, mode="1"):
    """A white page with black marks (a line of text, a block, dust) that
    differ with seed."""
    image = Image.new(mode, (width, height), 255 if mode == "L" else 1)
    draw = ImageDraw.Draw(image)
    x, y = 40 + 7 * seed, 30 + 5 * seed
    draw.text((x, y), f"page {seed} of a book", fill=0)
    draw.rectangle((x + 10, y + 30, x + 60 + seed, y + 45), fill=0 if mode == "1" else 60)
    draw.point((width - 5, height - 4 - seed), fill=0)  # a speck near the edge
    draw.line((0, height // 2, 3, height // 2), fill=0)  # a mark on the edge
    return image


def netpbm_page(tmp, image, name):
    pbm = os.path.join(tmp, name + ".pbm")
    image.save(pbm)
    out = os.path.join(tmp, name + ".pcx")
    with open(out, "wb") as f:
        subprocess.run(["ppmtopcx", pbm], stdout=f, stderr=subprocess.DEVNULL, check=True)
    return out


def pillow_page(tmp, image, name):
    out = os.path.join(tmp, name + ".pcx")
    image.save(out)
    return out


def pages_of(path):
    """The bytes of each page of a DCX file, as its directory places them."""
    with open(path, "rb") as f:
        data = f.read()
    assert struct.unpack_from("<I", data, 0)[0] == MAGIC, path
    offsets = []
    while True:
        (o,) = struct.unpack_from("<I", data, 4 + 4 * len(offsets))
        if o == 0:
            break
        offsets.append(o)
    on_disk = sorted(offsets)
    ends = {o: (on_disk[i + 1] if i + 1 < len(on_disk) else len(data))
            for i, o in enumerate(on_disk)}
    return [data[o:ends[o]] for o in offsets]


def own_dcx(path, pages, order, gap):
    """A DCX file of these PCX pages, put on disk in `order`, gap bytes
    before each."""
    blobs = []
    for p in pages:
        with open(p, "rb") as f:
            blobs.append(f.read())
    at = 4 + 4 * (len(blobs) + 1)
    offsets = [0] * len(blobs)
    body = b""
    for i in order:
        body += b"\x55" * gap
        offsets[i] = at + len(body)
        body += blobs[i]
    with open(path, "wb") as f:
        f.write(struct.pack("<%dI" % (len(blobs) + 2), MAGIC, *offsets, 0) + body)


def read_pillow(path, page):
    image = Image.open(path)
    image.seek(page)
    return image.convert("RGB").size, image.convert("RGB").tobytes()


def read_magick(path, page):
    ppm = subprocess.run([CONVERT, f"{path}[{page}]", "ppm:-"], capture_output=True,
                         check=True).stdout
    image = Image.open(io.BytesIO(ppm)).convert("RGB")
    return image.size, image.tobytes()


def read_pcx_pillow(path):
    image = Image.open(path).convert("RGB")
    return image.size, image.tobytes()


def read_pcx_magick(path):
    ppm = subprocess.run([CONVERT, path, "ppm:-"], capture_output=True, check=True).stdout
    image = Image.open(io.BytesIO(ppm)).convert("RGB")
    return image.size, image.tobytes()


def check(edgecut, tmp, dcx, options, pillow=True):
    """Problems with cropping dcx under options against its pages cropped
    as files of their own."""
    problems = []
    pages = pages_of(dcx)
    alone = os.path.join(tmp, "alone")
    want_dir = os.path.join(tmp, "want")
    for d in (alone, want_dir):
        os.makedirs(d, exist_ok=True)
        for name in os.listdir(d):
            os.remove(os.path.join(d, name))
    names = []
    for i, blob in enumerate(pages):
        name = os.path.join(alone, f"page{i + 1:04d}.pcx")
        with open(name, "wb") as f:
            f.write(blob)
        names.append(name)
    run = subprocess.run([edgecut, *options, *names, want_dir], capture_output=True)
    if run.returncode != 0:
        return [f"the pages alone: edgecut exited {run.returncode}: {run.stdout!r}"]
    out = os.path.join(tmp, "out.dcx")
    if os.path.exists(out):
        os.remove(out)
    run = subprocess.run([edgecut, *options, dcx, out], capture_output=True)
    if run.returncode != 0:
        return [f"edgecut exited {run.returncode}: {run.stdout!r}"]
    written = pages_of(out)
    if len(written) != len(pages):
        return [f"{len(written)} pages written of {len(pages)}"]
    for i in range(len(pages)):
        want_path = os.path.join(want_dir, os.path.basename(names[i]))
        with open(want_path, "rb") as f:
            if f.read() != written[i]:
                problems.append(f"page {i + 1}: not the bytes of its own crop")
        # Each reader reads a page of bits its own way (ImageMagick takes a
        # set bit for black): the page alone, by the same reader, judges.
        readers = [("Pillow", read_pillow, read_pcx_pillow)] if pillow else []
        if os.path.exists(CONVERT):
            readers.append(("ImageMagick", read_magick, read_pcx_magick))
        for reader_name, reader, read_alone in readers:
            want = read_alone(want_path)
            try:
                got = reader(out, i)
            except Exception as e:  # a reader that refuses the output
                problems.append(f"page {i + 1}: {reader_name} refuses it: {e}")
                continue
            if got != want:
                problems.append(f"page {i + 1}: {reader_name} reads {got[0]}, "
                                f"its own crop is {want[0]}" +
                                ("" if got[0] != want[0] else ", other pixels"))
    return problems


def documents(tmp):
    """(name, path) of the documents under test."""
    made = []
    sizes = [(420, 300), (403, 260), (640, 330), (420, 300)]
    netpbm = [netpbm_page(tmp, drawn(w, h, i), f"netpbm{i}") for i, (w, h) in enumerate(sizes)]
    pillow = [pillow_page(tmp, drawn(w, h, i + 4), f"pillow{i}") for i, (w, h) in enumerate(sizes)]
    if os.path.exists(CONVERT):
        for name, pages in (("netpbm", netpbm), ("Pillow", pillow)):
            path = os.path.join(tmp, f"magick-{name}.dcx")
            subprocess.run([CONVERT, *pages, path], check=True)
            made.append((f"ImageMagick's DCX of {name}'s pages", path))
    path = os.path.join(tmp, "own.dcx")
    own_dcx(path, [netpbm[0], pillow[1], netpbm[2], pillow[3], pillow[0]],
            [3, 0, 4, 2, 1], 37)
    made.append(("this test's DCX, out of order on disk with gaps", path))
    return made


def deep_documents(tmp):
    """(name, path, whether Pillow can judge) of documents of 8 bits: grey
    pages in one plane, each with its palette, and colour pages in three.
    Pillow reads a page of 8 bits in one plane from offset 128 of the file,
    wherever the page lies, so only ImageMagick judges those."""
    made = []
    for mode, planes in (("L", "1 plane"), ("RGB", "3 planes")):
        pages = []
        for i in range(3):
            image = drawn(300 + 20 * i, 200, i, "L")
            if mode == "RGB":
                image = image.convert("RGB")
                ImageDraw.Draw(image).rectangle((100, 120, 140, 150), fill=(200, 30, 30))
            pages.append(pillow_page(tmp, image, f"deep-{mode}{i}"))
        path = os.path.join(tmp, f"deep-{mode}.dcx")
        # No gap: a page ends where the next starts, and its palette with it.
        own_dcx(path, pages, [1, 2, 0], 0)
        made.append((f"pages of 8 bits in {planes}", path, mode == "RGB"))
    return made


def main():
    edgecut = sys.argv[1]
    passed = failed = 0

    def tell(name, problems):
        nonlocal passed, failed
        if problems:
            failed += 1
            for p in problems:
                print(f"FAIL {name}: {p}")
        else:
            passed += 1
            print(f"ok   {name}")

    option_sets = [[], ["-p"], ["-p", "-d", "8"], ["-p", "-e"], ["-p", "-d", "8", "-e"],
                   ["-p", "-u"], ["-p", "--uniform=odd-even"], ["-u"], ["-p", "-m", "9", "-j", "1"]]
    with tempfile.TemporaryDirectory() as tmp:
        for name, path in documents(tmp):
            for options in option_sets:
                tell(f"{' '.join(options) or 'no option'} on {name}",
                     check(edgecut, tmp, path, options))
        for name, path, pillow in deep_documents(tmp):
            for options in (["-p"], ["-p", "-b", "auto"], ["-p", "-d", "8", "-u"]):
                tell(f"{' '.join(options)} on {name}",
                     check(edgecut, tmp, path, options, pillow))
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
