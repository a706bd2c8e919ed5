#!/usr/bin/env bash
# Makes the README's pictures from the sample page and its crop, and from
# a scanned-looking copy of it and its crop with -p -d 8 -e, with
# netpbm (ImageMagick shows a set bit of a 1-bit PCX as black), and prints the
# sizes that stand beneath them.
#
#   docs/make_pictures.sh [EDGECUT]     (default: build/release/edgecut)
set -euo pipefail
cd "$(dirname "$0")/.."
edgecut=${1:-build/release/edgecut}
cropped=$(mktemp --suffix=.pcx)
trap 'rm -f "$cropped"' EXIT

"$edgecut" examples/sample.pcx "$cropped"
to_png() { pcxtoppm "$1" | ppmtopgm | pgmtopbm -threshold | pnmtopng -compression 9 > "$2"; }
to_png examples/sample.pcx docs/sample.png
to_png "$cropped" docs/sample-cropped.png

# Pixels from the header's window, bytes from the file.
describe() {
  local xmin ymin xmax ymax
  read -r xmin ymin xmax ymax < <(od -An -tu2 -j4 -N8 "$1")
  printf '%s: %d x %d pixels, %d bytes\n' "$2" $((xmax - xmin + 1)) \
    $((ymax - ymin + 1)) "$(stat -c %s "$1")"
}
describe examples/sample.pcx "before"
describe "$cropped" "after"

# A scanned page: the sample with dust of 1 to 6 pixels and a scanner's line
# down the left side, cropped with -p -d 8 -e.
scan=$(mktemp --suffix=.pcx)
scan_cropped=$(mktemp --suffix=.pcx)
work=$(mktemp -d)
trap 'rm -rf "$cropped" "$scan" "$scan_cropped" "$work"' EXIT
pcxtoppm examples/sample.pcx | ppmtopgm | pgmtopbm -threshold > "$work/page.pbm"
pbmmake -black 3 3300 > "$work/line.pbm"
pnmpaste "$work/line.pbm" 0 0 "$work/page.pbm" > "$work/p0.pbm"
i=0
for speck in "1 1 60 80" "2 1 2400 150" "2 2 120 3150" "3 2 2450 3200" \
             "1 1 1300 120" "2 3 2300 1600" "1 1 900 3250"; do
  read -r w h x y <<< "$speck"
  pbmmake -black "$w" "$h" > "$work/speck.pbm"
  pnmpaste "$work/speck.pbm" "$x" "$y" "$work/p$i.pbm" > "$work/p$((i + 1)).pbm"
  i=$((i + 1))
done
ppmtopcx "$work/p$i.pbm" > "$scan" 2>/dev/null
"$edgecut" -p -d 8 -e "$scan" "$scan_cropped"
to_png "$scan" docs/scan.png
to_png "$scan_cropped" docs/scan-cropped.png
printf 'scan: %s\n' "$("$edgecut" -r -p "$scan" | cut -d' ' -f1)"
printf 'scan, -p -d 8 -e: %s\n' "$("$edgecut" -r -p -d 8 -e "$scan" | cut -d' ' -f1)"
