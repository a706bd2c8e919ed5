#!/usr/bin/env bash
# Makes the README's two pictures from the sample page and its crop, with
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
