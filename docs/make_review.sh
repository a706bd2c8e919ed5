#!/usr/bin/env bash
# Makes the README's pictures of a review page, drawn by headless Chromium:
# the page (docs/review.png), the larger view of a page to check
# (docs/review-view.png) and a correction under way on it, an edge being
# dragged (docs/review-correction.png). Nine pages made from the sample
# page (itself four times, shifted, with a speck far out in its margin, with
# dust beside its text, blank, cut short), reviewed with -r -p -d 16. Needs
# Pillow (python3-pil), chromium, and for the last picture node with
# puppeteer-core under build/npm (as .ci/run installs it).
#
#   docs/make_review.sh [EDGECUT]     (default: build/release/edgecut)
set -euo pipefail
cd "$(dirname "$0")/.."
edgecut=$(realpath "${1:-build/release/edgecut}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Pillow writes black fill bits at the ends of rows: -p does not count them.
/usr/bin/python3 - "$work" <<'PY'
import shutil, sys
from PIL import Image
work = sys.argv[1]
page = Image.open("examples/sample.pcx").convert("1")
shutil.copyfile("examples/sample.pcx", f"{work}/page-001.pcx")
shifted = Image.new("1", page.size, 1)
shifted.paste(page.crop((0, 0, page.width - 120, page.height - 200)), (120, 200))
shifted.save(f"{work}/page-009.pcx")
speck = page.copy()
speck.paste(0, (page.width - 24, page.height - 20, page.width - 16, page.height - 12))
speck.save(f"{work}/page-003.pcx")
Image.new("1", page.size, 1).save(f"{work}/page-004.pcx")
# Dust: specks of 2 x 2 pixels, one right beside the text's box.
dust = page.copy()
for x, y in ((2251, 1200), (200, 3000), (2400, 150)):
    dust.paste(0, (x, y, x + 2, y + 2))
dust.save(f"{work}/page-002.pcx")
PY
head -c 60000 examples/sample.pcx > "$work/page-005.pcx"
for n in 6 7 8; do cp examples/sample.pcx "$work/page-00$n.pcx"; done

(cd "$work" && "$edgecut" -r -p -d 16 --review=review.html page-*.pcx) || true

flags=(--headless --disable-gpu --disable-quic --no-first-run
  --disable-background-networking --disable-component-update --disable-sync
  --hide-scrollbars --force-device-scale-factor=1 --force-color-profile=srgb
  "--user-data-dir=$work/profile" --window-size=1000,900)
[ "$(id -u)" = 0 ] && flags+=(--no-sandbox)
chromium "${flags[@]}" --screenshot="$work/review.png" "file://$work/review.html" \
  >/dev/null 2>&1
cp "$work/review.png" docs/review.png
echo "docs/review.png"
# The dusty page is the second.
chromium "${flags[@]}" --screenshot="$work/view.png" \
  "file://$work/review.html#v2" >/dev/null 2>&1
cp "$work/view.png" docs/review-view.png
echo "docs/review-view.png"
node docs/make_review_correction.mjs "$work/review.html" v2 \
  docs/review-correction.png "$(pwd)/build/npm/node_modules/puppeteer-core"
echo "docs/review-correction.png"
