#!/usr/bin/env bash
# The loop a person goes through: --json reports a batch's boxes, jq
# corrects two of them, --boxes crops the batch to the file. Every crop must
# be the one --box writes of its file alone with its line's box, the two
# corrected ones must differ from the plain crop, and the others must be it.
#
#   boxes_loop_test.sh EDGECUT SAMPLE.pcx JQ
set -euo pipefail
edgecut=$(realpath "$1")
sample=$(realpath "$2")
jq=$3
pcxgen_dir=$(realpath "$(dirname "$0")/../readers")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Five small pages with marks of their own, one blank, and the sample.
mkdir pages
python3 - "$pcxgen_dir" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import pcxgen
marks = [[(10, 3, 0xF7)], [(5, 20, 0x7F), (25, 30, 0xFE)],
         [(25, 12, 0xEF), (30, 13, 0xFE)], [(8, 8, 0xBF)], []]
for i, m in enumerate(marks):
    with open(f"pages/p{i}.pcx", "wb") as f:
        f.write(pcxgen.header(32, 0, 49) + pcxgen.encode(pcxgen.page(32, 50, m)))
PY
cp "$sample" pages/sample.pcx

for mode in "" "-p"; do
  rm -rf plain out alone
  mkdir plain out alone
  "$edgecut" $mode --json pages/*.pcx >found.jsonl
  # Widen p1 by 7 pixels on the left; cut the sample's last 40 rows.
  "$jq" -c 'if .file == "pages/p1.pcx" then .left -= 7 | .width += 7
            elif .file == "pages/sample.pcx" then .height -= 40
            else . end' found.jsonl >fixed.jsonl
  test "$(diff found.jsonl fixed.jsonl | grep -c '^>')" = 2

  "$edgecut" $mode pages/*.pcx plain
  "$edgecut" $mode --boxes=fixed.jsonl pages/*.pcx out
  "$jq" -r '"\(.width)x\(.height)+\(.left)+\(.top) \(.file)"' fixed.jsonl |
    while read -r box file; do
      "$edgecut" $mode --box="$box" "$file" "alone/${file#pages/}"
    done
  for f in pages/*.pcx; do
    name=${f#pages/}
    cmp "out/$name" "alone/$name"
    case $name in
      p1.pcx | sample.pcx) ! cmp -s "out/$name" "plain/$name" ;;
      *) cmp "out/$name" "plain/$name" ;;
    esac
  done
done
echo "ok: --json, two lines corrected by jq, --boxes: each crop as --box makes it"
