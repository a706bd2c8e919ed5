#!/usr/bin/env bash
# Makes the README's picture of a document: a DCX file of three pages (the
# sample page, a scanned-looking copy of it with dust and a scanner's line,
# and the sample page shifted down and right), cropped with -p -d 8 -e; its
# second page before and after, drawn by netpbm, and what -r says of every
# page.
#
#   docs/make_document_picture.sh [EDGECUT]     (default: build/release/edgecut)
set -euo pipefail
cd "$(dirname "$0")/.."
edgecut=$(realpath "${1:-build/release/edgecut}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pcxtoppm examples/sample.pcx | ppmtopgm | pgmtopbm -threshold > "$work/page.pbm"
pbmmake -black 3 3300 > "$work/line.pbm"
pnmpaste "$work/line.pbm" 0 0 "$work/page.pbm" > "$work/s0.pbm"
i=0
for speck in "1 1 60 80" "2 1 2400 150" "2 2 120 3150" "3 2 2450 3200" "1 1 900 3250"; do
  read -r w h x y <<< "$speck"
  pbmmake -black "$w" "$h" > "$work/speck.pbm"
  pnmpaste "$work/speck.pbm" "$x" "$y" "$work/s$i.pbm" > "$work/s$((i + 1)).pbm"
  i=$((i + 1))
done
ppmtopcx "$work/s$i.pbm" > "$work/scan.pcx" 2>/dev/null
pnmpad -white -left 150 -top 200 "$work/page.pbm" | pnmcut 0 0 2550 3300 |
  ppmtopcx > "$work/shifted.pcx" 2>/dev/null
bench/make_document "$work/book.dcx" examples/sample.pcx "$work/scan.pcx" "$work/shifted.pcx"
"$edgecut" -p -d 8 -e "$work/book.dcx" "$work/book-cropped.dcx"

# Page N of a DCX file as a PCX file of its own: from its offset to the next
# page's, or to the end.
page() {
  python3 - "$1" "$2" "$3" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
offsets = []
while struct.unpack_from("<I", data, 4 + 4 * len(offsets))[0]:
    offsets.append(struct.unpack_from("<I", data, 4 + 4 * len(offsets))[0])
at = offsets[int(sys.argv[2]) - 1]
end = min([o for o in offsets if o > at] + [len(data)])
open(sys.argv[3], "wb").write(data[at:end])
PY
}
to_png() { pcxtoppm "$1" | ppmtopgm | pgmtopbm -threshold | pnmtopng -compression 9 > "$2"; }
page "$work/book.dcx" 2 "$work/before.pcx"
page "$work/book-cropped.dcx" 2 "$work/after.pcx"
to_png "$work/before.pcx" docs/document-page.png
to_png "$work/after.pcx" docs/document-page-cropped.png
(cd "$work" && "$edgecut" -r -p -d 8 -e book.dcx)
