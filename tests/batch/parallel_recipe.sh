#!/usr/bin/env bash
# The README's recipe for many machines, over a real ssh login to this host
# (an sshd of the test's own on 127.0.0.1): GNU parallel sends each page,
# runs edgecut on it there and brings the crop back. Each crop must be the
# one edgecut writes here.
#
#   parallel_recipe.sh EDGECUT SAMPLE.pcx
set -euo pipefail
edgecut=$(realpath "$1")
sample=$(realpath "$2")
work=$(mktemp -d)
CLEANUP_DIR=$work
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/loopback_ssh.sh"
start_loopback_sshd "$work/ssh"
cd "$work"
mkdir pages
for i in 1 2 3; do cp "$sample" "pages/p$i.pcx"; done
PATH="$(dirname "$edgecut"):$PATH"
export PATH

# --env PATH finds this edgecut on the far side; --wd keeps the far side's
# files out of the home directory.
parallel --will-cite --ssh "$SSH" -S "$LOGIN" --env PATH --wd "$work/far" \
  --trc {/.}.crop.pcx edgecut {} {/.}.crop.pcx ::: pages/*.pcx

edgecut "$sample" want.pcx
for i in 1 2 3; do cmp want.pcx "p$i.crop.pcx"; done
# Sent there and cleaned up again: the far side's copies are gone.
test -z "$(find "$work/far" -type f 2>/dev/null)"
echo "ok: 3 pages cropped through GNU parallel over ssh"
