#!/usr/bin/env bash
# The README's uniform crop over many machines, over a real ssh login to
# this host (an sshd of the test's own on 127.0.0.1): phase one reports every
# page's box as JSON Lines, one line of jq takes their union, phase two
# crops every page to it with --box. The union must be the box edgecut -u
# finds here, and each crop the one edgecut -u writes here. Phase two runs
# once the binary has --box; until then it is reported as left out.
#
#   uniform_recipe.sh EDGECUT
set -euo pipefail
edgecut=$(realpath "$1")
pcxgen_dir=$(realpath "$(dirname "$0")/../readers")
work=$(mktemp -d)
CLEANUP_DIR=$work
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/loopback_ssh.sh"
start_loopback_sshd "$work/ssh"
cd "$work"
PATH="$(dirname "$edgecut"):$PATH"
export PATH

# Five pages of one size, a mark each at a place of its own, and one blank.
mkdir pages
python3 - "$pcxgen_dir" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import pcxgen
marks = [[(10, 3, 0xF7)], [(40, 20, 0x7F)], [(25, 12, 0xEF), (30, 13, 0xFE)],
         [(5, 8, 0xBF)], []]
for i, m in enumerate(marks):
    with open(f"pages/p{i}.pcx", "wb") as f:
        f.write(pcxgen.header(30, 0, 49) + pcxgen.encode(pcxgen.page(30, 50, m)))
PY

far=(--will-cite --ssh "$SSH" -S "$LOGIN" --env PATH --wd "$work/far")

# Phase one: every page's own box, in operand order.
parallel "${far[@]}" -k --transferfile {} --cleanup \
  edgecut -p -r --json {} ::: pages/*.pcx >boxes.jsonl
test "$(wc -l <boxes.jsonl)" = 5

# The union of the boxes of the pages with content, as WxH+X+Y.
box=$(jq -rs 'map(select(.content)) | (map(.left) | min) as $x | (map(.top) | min) as $y | "\((map(.left + .width) | max) - $x)x\((map(.top + .height) | max) - $y)+\($x)+\($y)"' boxes.jsonl)

# Here, edgecut -u gives every page of this one size that box.
edgecut -p -u -r pages/*.pcx | cut -d' ' -f1 | sort -u >here.txt
test "$(cat here.txt)" = "$box" || {
  echo "the union $box is not the box edgecut -u finds: $(cat here.txt)"
  exit 1
}

if ! edgecut --help | grep -q -- '--box'; then
  echo "ok: phase one and the union ($box) over ssh; phase two left out: this edgecut has no --box"
  exit 0
fi

# Phase two: every page cropped to the one box.
parallel "${far[@]}" --trc {/.}.crop.pcx \
  edgecut -p --box="$box" {} {/.}.crop.pcx ::: pages/*.pcx
mkdir here
edgecut -p -u pages/*.pcx here
for i in 0 1 2 3 4; do cmp "here/p$i.pcx" "p$i.crop.pcx"; done
test -z "$(find "$work/far" -type f 2>/dev/null)"
echo "ok: a uniform crop ($box) of 5 pages through GNU parallel over ssh"
