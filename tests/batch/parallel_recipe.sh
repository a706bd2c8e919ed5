#!/usr/bin/env bash
# The README's recipe for many machines, with this host as the one machine
# (-S :): GNU parallel sends each page, runs edgecut on it and brings the crop
# back. Each crop must be the one edgecut writes here.
#
#   parallel_recipe.sh EDGECUT SAMPLE.pcx
set -euo pipefail
edgecut=$(realpath "$1")
sample=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir pages
for i in 1 2 3; do cp "$sample" "pages/p$i.pcx"; done
PATH="$(dirname "$edgecut"):$PATH"

parallel --will-cite -S : --trc {/.}.crop.pcx edgecut {} {/.}.crop.pcx ::: pages/*.pcx

edgecut "$sample" want.pcx
for i in 1 2 3; do cmp want.pcx "p$i.crop.pcx"; done
echo "ok: 3 pages cropped through GNU parallel"
