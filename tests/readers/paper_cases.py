"""Pages whose background is not the plain white of set bits, cropped with
-p and no -b, and judged by other programs: ImageMagick's 1-bit pages (white
stored as clear bits, one with a black frame), a scan in 8 bits with a dark
corner, and grey paper with noise, where --fuzz must find the box that
ImageMagick's -fuzz and -trim find.

Each case returns (name, problems)."""
import io
import os
import random
import re
import subprocess

from PIL import Image, ImageDraw

CONVERT = "/usr/bin/convert-im6.q16"


def magick_trim(path, levels):
    """The box ImageMagick's -fuzz (levels of 255) and -trim find, as
    WxH+X+Y, or 0x0+0+0 where it trims everything."""
    run = subprocess.run([CONVERT, path, "-fuzz", "%.6f%%" % (levels * 100 / 255),
                          "-trim", "info:"], capture_output=True, text=True, check=True)
    if "does not contain image" in run.stderr:
        return "0x0+0+0"
    fields = run.stdout.split()
    offset = re.match(r"\d+x\d+([+-]\d+)([+-]\d+)", fields[3])
    return f"{fields[2]}+{int(offset.group(1))}+{int(offset.group(2))}"


def report(edgecut, options, path):
    run = subprocess.run([edgecut, "-r", *options, path], capture_output=True, text=True)
    return run.stdout.split(" ")[0] if run.returncode == 0 else f"exit {run.returncode}"


def rgb_of(path):
    """The pixels as ImageMagick decodes them (it reads every kind of page
    here by its palette), as (width, height, RGB bytes)."""
    ppm = subprocess.run([CONVERT, path, "ppm:-"], capture_output=True, check=True).stdout
    image = Image.open(io.BytesIO(ppm)).convert("RGB")
    return image.size[0], image.size[1], image.tobytes()


def crop_matches(edgecut, options, src, geometry, tmp):
    """Problems with the file edgecut writes under options: it must read, by
    ImageMagick and Pillow, as the input's pixels in geometry."""
    dst = os.path.join(tmp, "paper-out.pcx")
    run = subprocess.run([edgecut, *options, src, dst], capture_output=True)
    if run.returncode != 0:
        return [f"edgecut {' '.join(options)} exited {run.returncode}"]
    w, h, x, y = (int(v) for v in re.match(r"(\d+)x(\d+)\+(\d+)\+(\d+)", geometry).groups())
    width, _, rgb = rgb_of(src)
    want = b"".join(rgb[3 * (width * row + x):3 * (width * row + x + w)]
                    for row in range(y, y + h))
    problems = []
    readers = [("ImageMagick", rgb_of(dst))]
    # Pillow reads a 1-bit file by its bits, not its palette: only 8 bits.
    if Image.open(dst).mode != "1":
        image = Image.open(dst).convert("RGB")
        readers.append(("Pillow", (image.size[0], image.size[1], image.tobytes())))
    for name, got in readers:
        if got != (w, h, want):
            problems.append(f"{name} reads {got[0]}x{got[1]} of other pixels, "
                            f"want {geometry} of the input's")
    return problems


def magick_bits(tmp, name, height, marks, frame=0):
    """A 1-bit page 803 pixels wide as ImageMagick writes it (white as clear
    bits): black marks, and a black frame `frame` pixels wide, on white."""
    image = Image.new("1", (803, height), 1)
    draw = ImageDraw.Draw(image)
    for i in range(frame):
        draw.rectangle((i, i, 802 - i, height - 1 - i), outline=0)
    for box in marks:
        draw.rectangle(box, fill=0)
    ours = os.path.join(tmp, name + "-pillow.pcx")
    image.save(ours)
    path = os.path.join(tmp, name + ".pcx")
    # It reads Pillow's set bits as black; negated, the page is as drawn.
    subprocess.run([CONVERT, ours, "-negate", path], check=True)
    return path


def grey_scan(tmp, name, mode, paper, noise, seed, corner=0):
    """A scan of 1 plane (mode L) or 3 (RGB) at 320 x 200 by Pillow: paper
    of colour `paper` with noise of up to `noise` levels a channel, a line
    and a block of ink at 30, a faint mark 20 levels below the paper, and a
    dark triangle in the top-left corner `corner` pixels on a side."""
    rng = random.Random(seed)
    image = Image.new("RGB", (320, 200))
    image.putdata([tuple(max(0, min(255, c + rng.randint(-noise, noise))) for c in paper)
                   for _ in range(320 * 200)])
    draw = ImageDraw.Draw(image)
    draw.rectangle((40, 30, 260, 33), fill=(30, 30, 30))
    draw.rectangle((100, 60, 140, 150), fill=(30, 30, 30))
    faint = tuple(c - 20 for c in paper)
    draw.rectangle((290, 170, 292, 171), fill=faint)
    if corner:
        draw.polygon([(0, 0), (corner, 0), (0, corner)], fill=(20, 20, 20))
    path = os.path.join(tmp, f"{name}.pcx")
    image.convert(mode).save(path)
    return path


def cases(edgecut, tmp):
    if not os.path.exists(CONVERT):
        return []
    results = []

    # ImageMagick's 1-bit pages: no -b needed for white stored as clear
    # bits; a frame is ink, so the page keeps it (the top-left rule took
    # the frame for the background and cropped inside it).
    plain = magick_bits(tmp, "magick-plain", 90, [(100, 7, 300, 9), (700, 50, 702, 51)])
    framed = magick_bits(tmp, "magick-framed", 400, [(100, 27, 300, 29)], frame=10)
    for name, path, want in (("ImageMagick's 1-bit page", plain, "603x45+100+7"),
                             ("ImageMagick's framed 1-bit page", framed, "803x400+0+0")):
        for options in (["-p"], ["-p", "-b", "auto"]):
            label = " ".join(options)
            got = report(edgecut, options, path)
            problems = [] if got == want else [f"-r {label} gives {got}, the drawing {want}"]
            problems += crop_matches(edgecut, options, path, want, tmp)
            results.append((f"{label} on {name}", problems))
    inside = report(edgecut, ["-p", "-b", "top-left"], framed)
    results.append(("-p -b top-left on ImageMagick's framed page takes the frame",
                    [] if inside == "783x380+10+10" else [f"gives {inside}"]))

    # A scan with a dark corner: most of the page is paper, so the corner is
    # content and the box reaches it.
    for mode in ("L", "RGB"):
        path = grey_scan(tmp, f"corner-{mode}", mode, (255, 255, 255), 0, 1, corner=12)
        want = "293x172+0+0"
        for options in (["-p"], ["-p", "-b", "auto"]):
            label = " ".join(options)
            got = report(edgecut, options, path)
            problems = [] if got == want else [f"-r {label} gives {got}, the drawing {want}"]
            problems += crop_matches(edgecut, options, path, want, tmp)
            results.append((f"{label} on a scan with a dark corner, Pillow {mode}", problems))

    # Grey and cream paper with noise: ImageMagick trims to the colour of
    # the corners within -fuzz; -b top-left --fuzz=N is the same rule where
    # the corners agree, and auto's cell widened by N finds the same box.
    # Without --fuzz the noise is content and the page is kept whole.
    ink = "221x121+40+30"
    with_mark = "253x142+40+30"
    for name, mode, paper in (("grey", "L", (245, 245, 245)),
                              ("grey", "RGB", (245, 245, 245)),
                              ("cream", "RGB", (250, 240, 215))):
        path = grey_scan(tmp, f"paper-{name}-{mode}", mode, paper, 3, 7)
        problems = []
        whole = report(edgecut, ["-p"], path)
        if whole != "320x200+0+0":
            problems.append(f"-r -p gives {whole}, want the whole page")
        for levels in (8, 12, 25):
            magick = magick_trim(path, levels)
            want = with_mark if levels < 20 else ink
            if magick != want:
                problems.append(f"ImageMagick -fuzz {levels} -trim gives {magick}, "
                                f"the drawing {want}")
            for options in (["-p", f"--fuzz={levels}"],
                            ["-p", "-b", "top-left", f"--fuzz={levels}"]):
                got = report(edgecut, options, path)
                if got != magick:
                    problems.append(f"-r {' '.join(options)} gives {got}, "
                                    f"ImageMagick {magick}")
        problems += crop_matches(edgecut, ["-p", "--fuzz=12"], path, with_mark, tmp)
        results.append((f"--fuzz on {name} paper, Pillow {mode}", problems))

    # Where they differ: ImageMagick measures the distance over the three
    # channels together (their root mean square), --fuzz each channel by
    # itself. A mark 13 levels off in red alone is background to ImageMagick
    # from -fuzz 8, to --fuzz from 13.
    image = Image.new("RGB", (40, 20), (245, 245, 245))
    image.putpixel((30, 15), (232, 245, 245))
    path = os.path.join(tmp, "red-mark.pcx")
    image.save(path)
    problems = []
    for levels, ours, theirs in ((7, "1x1+30+15", "1x1+30+15"),
                                 (8, "1x1+30+15", "0x0+0+0"),
                                 (13, "0x0+0+0", "0x0+0+0")):
        got = report(edgecut, ["-p", "-b", "top-left", f"--fuzz={levels}"], path)
        magick = magick_trim(path, levels)
        if (got, magick) != (ours, theirs):
            problems.append(f"at {levels}: edgecut {got}, ImageMagick {magick}; "
                            f"want {ours} and {theirs}")
    results.append(("--fuzz counts each channel, ImageMagick their distance", problems))
    return results
