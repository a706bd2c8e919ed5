#!/usr/bin/env bash
# Installs the build into a fresh prefix, as a user would, and runs what was
# installed: the binary crops the sample page and the man page is in place.
#
#   install_test.sh BUILD_DIR SAMPLE.pcx
set -euo pipefail
build=$1
sample=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/edgecut"
test -f "$prefix/share/man/man1/edgecut.1"

status=0
out=$("$prefix/bin/edgecut") || status=$?
test "$status" -eq 255
grep -q 'Syntax:	EDGECUT <orig_pcx_file> <new_pcx_file>' <<<"$out"

"$prefix/bin/edgecut" "$sample" "$prefix/cropped.pcx"
test -s "$prefix/cropped.pcx"
echo "1 passed, 0 failed"
