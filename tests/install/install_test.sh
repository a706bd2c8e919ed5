#!/usr/bin/env bash
# Installs the build into a fresh prefix, as a user would, and runs what was
# installed: the binary crops the sample page and the man page is in place;
# then, from folders outside the tree, the C example is built against the
# installed library, with CMake's find_package (the shared library and the
# static one) and with pkg-config, and each build crops the sample page to the bytes and the box the
# installed command gives.
#
#   install_test.sh BUILD_DIR SOURCE_DIR [PKG_CONFIG [CFLAGS]]
#
# CFLAGS are what a program needs to link a library built as this one was:
# a sanitizer's, say.
set -euo pipefail
build=$1
source=$2
pkg_config=${3:-pkg-config}
cflags=${4:-}
sample=$source/examples/sample.pcx
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/edgecut"
test -f "$prefix/share/man/man1/edgecut.1"
test -f "$prefix/include/edgecut/edgecut.h"
libdir=$(dirname "$(find "$prefix" -name libedgecut.a)")
test -f "$libdir/libedgecut.a"
test -e "$libdir/libedgecut.so"
test -f "$libdir/pkgconfig/edgecut.pc"
test -f "$libdir/cmake/edgecut/edgecut-config.cmake"

# The shared library gives the header's C functions and nothing of the
# engine's C++: every name it defines is one the header declares.
exported=$(nm -D --defined-only "$libdir/libedgecut.so" | awk '{print $3}' | sort)
declared=$(grep -o '\bedgecut_[a-z_]*(' "$prefix/include/edgecut/edgecut.h" |
  tr -d '(' | sort -u)
test -n "$exported"
test "$exported" = "$declared"

status=0
out=$("$prefix/bin/edgecut") || status=$?
test "$status" -eq 255
grep -q 'Syntax:	EDGECUT <orig_pcx_file> <new_pcx_file>' <<<"$out"

cd "$work"
"$prefix/bin/edgecut" "$sample" want.pcx
test -s want.pcx
want_box=$("$prefix/bin/edgecut" -r "$sample")
"$prefix/bin/edgecut" -p "$sample" want-p.pcx
want_box_p=$("$prefix/bin/edgecut" -r -p "$sample")

# The installed prefix moved elsewhere still works: nothing in it names the
# folder it was installed into.
mv "$prefix" "$work/moved"
prefix=$work/moved
libdir=$prefix/${libdir#"$work/prefix/"}

# Each program is run on the sample as the command was, and on a file that
# is no PCX page, where it says what the command says.
check() {
  local program=$1
  local box
  box=$("$program" "$sample" got.pcx)
  test "$box" = "$want_box"
  cmp want.pcx got.pcx
  box=$("$program" -p "$sample" got.pcx)
  test "$box" = "$want_box_p"
  cmp want-p.pcx got.pcx
  printf 'not a page' >bad.pcx
  rm got.pcx
  local code=0
  box=$("$program" bad.pcx got.pcx) || code=$?
  test "$code" -eq 2
  test "$box" = "Invalid file format (monochrome PCX only)."
  test ! -e got.pcx
}

for library in edgecut::edgecut edgecut::edgecut_static; do
  cmake -S "$source/examples" -B "$work/$library" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DEDGECUT_LIBRARY="$library" \
    -DCMAKE_C_FLAGS="$cflags" >/dev/null
  cmake --build "$work/$library" >/dev/null
  check "$work/$library/crop_file"
done
# Linked statically, the program needs no library at run time.
if ldd "$work/edgecut::edgecut_static/crop_file" | grep -q libedgecut; then
  exit 1
fi

export PKG_CONFIG_PATH=$libdir/pkgconfig
test "$("$pkg_config" --modversion edgecut)" = "$("$prefix/bin/edgecut" --version | sed 's/^EDGECUT \([^,]*\),.*/\1/')"
# shellcheck disable=SC2046,SC2086  # the flags are words on purpose
cc -std=c11 -Wall -Wextra -Werror $cflags "$source/examples/crop_file.c" \
  $("$pkg_config" --cflags --libs edgecut) -o crop_file_pc
LD_LIBRARY_PATH=$libdir check "$work/crop_file_pc"
echo "1 passed, 0 failed"
