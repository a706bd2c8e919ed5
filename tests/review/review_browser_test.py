#!/usr/bin/env python3
"""The review page in a real browser: makes a few pages with known boxes (a
refused one, a blank one, one with a speck far out), writes the review page
of their crops, opens it in headless Chromium, and checks

- on the screenshot, that each thumbnail's outline stands where its box is
  (the outline's colour at the box's corners scaled to the thumbnail), that
  the cut-away parts are dimmed and the blank page has no outline;
- in the DOM Chromium built, the counts, names, sizes, boxes, the message of
  the refused page and the list of pages to check;
- that the file itself parses in Python's html.parser with every element
  closed where it was opened, and that each inline image is a PNG of the
  size the page gives it.

    review_browser_test.py EDGECUT CHROMIUM
"""
import base64
import html.parser
import io
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "readers"))
from pcxgen import encode, header  # noqa: E402

from PIL import Image  # noqa: E402

OUTLINE = (255, 0, 255)
FRAME = (0, 0, 255)
PAD = 3  # the thumbnail's padding inside its frame
VOID = {"meta", "img", "br", "hr", "link", "input", "source", "wbr"}


def drawn(width, height, rects):
    """A white page of width x height pixels (width a multiple of 8) with
    black rectangles (x0, y0, x1, y1), inclusive."""
    rows = [bytearray([0xFF] * (width // 8)) for _ in range(height)]
    for x0, y0, x1, y1 in rects:
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                rows[y][x // 8] &= ~(0x80 >> (x % 8)) & 0xFF
    return header(width // 8, 0, height - 1) + encode(rows)


# name, file, the box -r gives (None: no content; a string: the refusal).
BODY = (80, 60, 319, 239)
PAGES = [
    ("one.pcx", drawn(400, 300, [BODY]), (240, 180, 80, 60)),
    ("a&b <two>.pcx", drawn(400, 300, [(88, 64, 311, 235)]), (224, 172, 88, 64)),
    ("speck.pcx", drawn(400, 300, [BODY, (392, 290, 392, 290)]),
     (320, 231, 80, 60)),
    ("blank.pcx", drawn(200, 100, []), None),
    ("short.pcx", drawn(400, 300, [BODY])[:700], "Input file is truncated."),
    ("four.pcx", drawn(400, 300, [(80, 60, 327, 231)]), (248, 172, 80, 60)),
]
TO_CHECK = ["speck.pcx"]
# The speck leaves no cut on the right, where the median page's is 76 of
# 400 pixels (19%), nor much at the bottom, 9 rows against 62 of 300 (18%):
# the side farthest off is named.
WHY = {"speck.pcx": ["Its cut on the right differs from the median of the "
                     "run by 19% of the page."]}


class Strict(html.parser.HTMLParser):
    """Fails on an end tag that does not close the element open, and keeps
    what the checks need: the counts, the cards and the list to check."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack, self.counts, self.cards, self.check = [], {}, [], []
        self.text_for = None
        self.in_check = False
        self.images = []
        self.view, self.views = None, []

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag not in VOID:
            self.stack.append(tag)
        cls = a.get("class", "")
        if tag == "section" and cls == "card":
            self.cards.append({"id": a["id"]})
        if tag == "section" and cls == "view":
            self.view = a["id"]
        if tag == "img" and self.view:
            self.views.append((a, self.view))
        elif tag == "img":
            self.images.append((a, self.cards[-1]["id"]))
            self.cards[-1]["img"] = (int(a["width"]), int(a["height"]))
        if tag == "div" and cls == "box":
            self.cards[-1]["box"] = a["style"]
        if tag == "td" and a.get("id", "").startswith("count-"):
            self.text_for = ("count", a["id"][6:])
        elif tag == "li" and "ul" in self.stack[-2:-1] and self.cards and \
                not self.view:
            self.cards[-1].setdefault("why", []).append("")
            self.text_for = ("why", None)
        elif tag == "h2" and cls == "name":
            self.text_for = ("card", "name")
        elif tag == "p" and self.cards:
            self.text_for = ("card", cls)
        elif tag == "nav" and a.get("id") == "check":
            self.in_check = True
        elif tag == "a" and self.in_check:
            self.check.append([a["href"], ""])
            self.text_for = ("check", None)

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        if tag not in VOID:
            self.handle_endtag(tag)

    def handle_endtag(self, tag):
        assert tag not in VOID, f"end tag of a void element {tag}"
        assert self.stack and self.stack[-1] == tag, \
            f"</{tag}> closes <{self.stack[-1] if self.stack else None}>"
        self.stack.pop()
        self.text_for = None
        if tag == "nav":
            self.in_check = False
        if tag == "section":
            self.view = None

    def handle_data(self, data):
        if self.text_for is None:
            return
        kind, key = self.text_for
        if kind == "count":
            self.counts[key] = self.counts.get(key, "") + data
        elif kind == "card":
            self.cards[-1][key] = self.cards[-1].get(key, "") + data
        elif kind == "why":
            self.cards[-1]["why"][-1] += data
        else:
            self.check[-1][1] += data


def parse(text):
    p = Strict()
    p.feed(text)
    p.close()
    return p


def chromium(binary, profile, args):
    cmd = [binary, "--headless", "--disable-gpu", "--disable-quic",
           "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync",
           f"--user-data-dir={profile}", "--hide-scrollbars",
           "--force-device-scale-factor=1", "--force-color-profile=srgb"]
    if os.geteuid() == 0:
        cmd.append("--no-sandbox")  # root has no sandbox to drop into
    return subprocess.run(cmd + args, capture_output=True, timeout=180)


def frames(img):
    """Bounding boxes of the thumbnails' frames, in reading order."""
    w, h = img.size
    px = img.load()
    seen = set()
    boxes = []
    for y in range(h):
        for x in range(w):
            if px[x, y] != FRAME or (x, y) in seen:
                continue
            todo, xs, ys = [(x, y)], [], []
            seen.add((x, y))
            while todo:
                cx, cy = todo.pop()
                xs.append(cx)
                ys.append(cy)
                for nx, ny in ((cx + 1, cy), (cx - 1, cy), (cx, cy + 1),
                               (cx, cy - 1)):
                    if 0 <= nx < w and 0 <= ny < h and (nx, ny) not in seen \
                            and px[nx, ny] == FRAME:
                        seen.add((nx, ny))
                        todo.append((nx, ny))
            if len(xs) > 20:  # a frame, not a stray pixel of text
                boxes.append((min(xs), min(ys), max(xs), max(ys)))
    # A card to check has a wider border: its frame sits a little lower.
    rows = []
    for b in sorted(boxes, key=lambda b: b[1]):
        if rows and b[1] - rows[-1][0][1] < 20:
            rows[-1].append(b)
        else:
            rows.append([b])
    return [b for row in rows for b in sorted(row)]


def span(start, size, page, thumb):
    """The thumbnail pixels a box's side touches: lo..hi-1."""
    lo = start * thumb // page
    hi = -(-(start + size) * thumb // page)
    return lo, min(max(hi, lo + 1), thumb)


def is_dropped(rgb):
    """The colour of what the options left out: orange to dark red."""
    r, g, b = rgb[:3]
    return r > 140 and b < 80 and r - g > 60


def near(px, x, y, colour, slack=1, tolerance=40):
    for dy in range(-slack, slack + 1):
        for dx in range(-slack, slack + 1):
            got = px[x + dx, y + dy][:3]
            if all(abs(g - c) <= tolerance for g, c in zip(got, colour)):
                return True
    return False


def main():
    edgecut, browser = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="edgecut-review-")
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)

    try:
        names = []
        for name, data, _ in PAGES:
            with open(os.path.join(work, name), "wb") as f:
                f.write(data)
            names.append(name)
        os.mkdir(os.path.join(work, "out"))
        review = os.path.join(work, "review.html")
        run = subprocess.run([edgecut, "--review=" + review] + names + ["out"],
                             cwd=work, capture_output=True, text=True)
        check(run.returncode == 3, f"status {run.returncode}: {run.stdout}")
        with open(review, encoding="utf-8") as f:
            text = f.read()
        # One inline script, and nothing from elsewhere.
        check("http:" not in text and "https:" not in text and
              text.count("<script") == 1 and "<script>" in text and
              "<link" not in text, "the page reaches outside itself")

        page = parse(text)
        for attrs, card in page.images:
            src = attrs["src"]
            prefix = "data:image/png;base64,"
            check(src.startswith(prefix), f"{card}: image not inline PNG")
            png = Image.open(io.BytesIO(base64.b64decode(src[len(prefix):])))
            check(png.format == "PNG" and
                  png.size == (int(attrs["width"]), int(attrs["height"])),
                  f"{card}: PNG {png.format} {png.size} against {attrs}")

        # A larger view of each page to check, and of no other: a picture
        # of the page shown a whole number of times its size, its longer
        # side at least 800 pixels.
        check([v[1:] for _, v in page.views] ==
              [c["id"][1:] for c, p in zip(page.cards, PAGES)
               if p[0] in TO_CHECK], f"views {page.views}")
        for attrs, view in page.views:
            png = Image.open(io.BytesIO(base64.b64decode(
                attrs["src"].split(",", 1)[1])))
            shown = (int(attrs["width"]), int(attrs["height"]))
            times = shown[0] // png.size[0]
            check(max(shown) >= 800 and
                  shown == (png.size[0] * times, png.size[1] * times),
                  f"{view}: PNG {png.size} shown {shown}")

        profile = os.path.join(work, "profile")
        shot = os.path.join(work, "shot.png")
        url = "file://" + review
        r = chromium(browser, profile, [f"--screenshot={shot}",
                                        "--window-size=1400,1200", url])
        check(r.returncode == 0 and os.path.exists(shot),
              f"no screenshot: {r.stderr.decode()[-800:]}")
        r = chromium(browser, profile, ["--dump-dom", url])
        dom = parse(r.stdout.decode("utf-8"))

        # The DOM as Chromium built it.
        cropped = sum(1 for p in PAGES if isinstance(p[2], tuple))
        want_counts = {"pages": len(PAGES), "cropped": cropped,
                       "unchanged": 1, "refused": 1, "to-check": len(TO_CHECK)}
        check(dom.counts == {k: str(v) for k, v in want_counts.items()},
              f"counts {dom.counts}")
        check(len(dom.cards) == len(PAGES), f"{len(dom.cards)} cards")
        ids = {}
        for card, (name, data, box) in zip(dom.cards, PAGES):
            ids[card["id"]] = name
            check(card.get("name") == name, f"name {card.get('name')!r}")
            if isinstance(box, tuple):
                check(card.get("geometry") == "%dx%d+%d+%d" % box,
                      f"{name}: geometry {card.get('geometry')!r}")
            elif box is None:
                check(card.get("geometry none") == "no content",
                      f"{name}: {card}")
            else:
                check(card.get("message") == box and "img" not in card,
                      f"{name}: {card}")
        # Each card to check says why, and no other card says anything.
        for card, (name, _, _) in zip(dom.cards, PAGES):
            check(card.get("why") == WHY.get(name),
                  f"{name}: why {card.get('why')}")
        check([ids.get(h[1:]) for h, _ in dom.check] == TO_CHECK and
              [t for _, t in dom.check] == TO_CHECK,
              f"to check: {dom.check}")

        # The screenshot: each thumbnail in its frame, in the cards' order.
        img = Image.open(shot).convert("RGB")
        px = img.load()
        found = frames(img)
        shown = [(c, p) for c, p in zip(dom.cards, PAGES) if "img" in c]
        check(len(found) == len(shown), f"{len(found)} frames, {len(shown)}")
        for (x0, y0, x1, y1), (card, (name, data, box)) in zip(found, shown):
            tw, th = card["img"]
            check((x1 - x0 - 1, y1 - y0 - 1) == (tw + 2 * PAD, th + 2 * PAD),
                  f"{name}: frame {x1 - x0 - 1}x{y1 - y0 - 1}, image {tw}x{th}")
            ox, oy = x0 + 1 + PAD, y0 + 1 + PAD
            width = 8 * int.from_bytes(data[66:68], "little")
            height = int.from_bytes(data[10:12], "little") + 1
            inside = [(x, y) for y in range(th) for x in range(tw)]
            if box is None:
                check(not any(near(px, ox + x, oy + y, OUTLINE, 0, 10)
                              for x, y in inside[::7]),
                      f"{name}: an outline on a page without content")
                continue
            w, h, left, top = box
            sx, sy = tw / width, th / height
            # The thumbnail pixels the box touches, lo..hi-1 across.
            lo_x, hi_x = span(left, w, width, tw)
            lo_y, hi_y = span(top, h, height, th)
            # The outline lies just outside them, on every side.
            for x, y in ((lo_x - 1, lo_y - 1), (hi_x, lo_y - 1),
                         (lo_x - 1, hi_y), (hi_x, hi_y)):
                check(near(px, ox + x, oy + y, OUTLINE, 0),
                      f"{name}: no outline at corner ({x}, {y}): "
                      f"{px[ox + x, oy + y]}")
            # ... and covers none of the content at the box's edge (each
            # page's top-left corner is a rectangle's).
            for x, y in ((lo_x, lo_y),):
                check(max(px[ox + x, oy + y]) < 120,
                      f"{name}: content at ({x}, {y}) hidden: "
                      f"{px[ox + x, oy + y]}")
            mx = round((left + w / 2) * sx)
            my = round((top + h / 2) * sy)
            check(not near(px, ox + mx, oy + my, OUTLINE, 0, 10),
                  f"{name}: outline colour in the middle of the box")
            # The page's top-left corner was cut away: dimmed, not white.
            check(max(px[ox, oy]) < 200, f"{name}: cut part not dimmed "
                  f"({px[ox, oy]})")

        # Under -d the lone pixel is dropped: it shows in a colour of its
        # own, where it lies, and the box keeps none of it.
        dropped = os.path.join(work, "dropped.html")
        subprocess.run([edgecut, "-r", "-p", "-d", "4",
                        "--review=" + dropped, "speck.pcx"],
                       cwd=work, capture_output=True)
        shot = os.path.join(work, "dropped.png")
        chromium(browser, profile, [f"--screenshot={shot}",
                                    "--window-size=600,500",
                                    "file://" + dropped])
        img = Image.open(shot).convert("RGB")
        px = img.load()
        (x0, y0, _, _), = frames(img)[:1]
        ox, oy = x0 + 1 + PAD, y0 + 1 + PAD
        # Page pixel (392, 290) of 400 x 300, in a thumbnail of 200 x 150.
        check(any(is_dropped(px[ox + 196 + dx, oy + 145 + dy])
                  for dx in (-1, 0, 1) for dy in (-1, 0, 1)),
              f"the dropped speck: {px[ox + 196, oy + 145]}")
        check(not any(is_dropped(px[ox + x, oy + y])
                      for x in range(40, 160, 3) for y in range(30, 120, 3)),
              "the dropped colour where nothing was dropped")
    finally:
        if failures:
            keep = work + "-kept"
            shutil.rmtree(keep, ignore_errors=True)
            shutil.copytree(work, keep, ignore=shutil.ignore_patterns("profile"))
            failures.append(f"files kept in {keep}")
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    if failures:
        sys.exit(1)
    print("the review page shows every box where it is")


if __name__ == "__main__":
    main()
