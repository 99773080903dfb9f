#!/usr/bin/env bash
# Installs the build tree into a scratch prefix, moves the prefix elsewhere
# (an installed tree must not depend on where it was installed), and checks:
# the files, the library's SONAME, the programs' RUNPATH, a program built
# with pkg-config and one built with find_package (both run), the installed
# ndx, and that every installed man page renders with man -l without
# warnings.
# Usage: install_test.sh BUILD_DIR THIS_DIR LIBRARY_FILE SONAME
set -euo pipefail
build="$1" here="$2" library="$3" soname="$4"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$scratch/staged" >"$scratch/install.log"
mv "$scratch/staged" "$scratch/prefix"
prefix="$scratch/prefix"
libdir="$(dirname "$(find "$prefix" -name "$library" -print -quit)")"

for file in include/ndx4base.h include/ndx_search.h bin/ndx share/man/man1/ndx.1 share/man/man3/ndx4base.3; do
  [[ -e "$prefix/$file" ]] || fail "$file not installed"
done
for file in "$soname" libndx4base.so pkgconfig/ndx4base.pc cmake/ndx4base/ndx4baseConfig.cmake \
            cmake/ndx4base/ndx4baseConfigVersion.cmake cmake/ndx4base/ndx4baseTargets.cmake; do
  [[ -e "$libdir/$file" ]] || fail "$file not installed beside the library"
done

readelf -d "$libdir/$library" | grep -q "Library soname: \[$soname\]" || fail "SONAME is not $soname"
for program in "$prefix"/bin/*; do
  dynamic="$(readelf -d "$program")"
  if grep -q "NEEDED.*libndx4base" <<<"$dynamic"; then
    grep -q "RUNPATH.*\[\$ORIGIN/\.\./lib" <<<"$dynamic" || fail "$(basename "$program"): no RUNPATH \$ORIGIN/../lib"
    grep -q "$build" <<<"$dynamic" && fail "$(basename "$program") names the build directory"
  fi
done

# The installed ndx finds its library through RUNPATH, after the move.
mkdir -p "$scratch/docs"
echo "A heron by the river." >"$scratch/docs/a.txt"
(cd "$scratch" && env -u LD_LIBRARY_PATH "$prefix/bin/ndx" create idx docs >/dev/null &&
  env -u LD_LIBRARY_PATH "$prefix/bin/ndx" search idx heron | grep -q "1 document, 1 occurrence") ||
  fail "the installed ndx does not index and search"

# A program built with pkg-config.
export PKG_CONFIG_PATH="$libdir/pkgconfig"
mkdir -p "$scratch/pc"
# shellcheck disable=SC2046
cc -std=c11 -Wall -Werror -o "$scratch/pc/consumer" "$here/consumer/consumer.c" \
  $(pkg-config --cflags --libs ndx4base) -Wl,-rpath,"$(pkg-config --variable=libdir ndx4base)" ||
  fail "pkg-config build"
[[ -x "$scratch/pc/consumer" ]] && { "$scratch/pc/consumer" "$scratch/pc" || fail "pkg-config program run"; }

# A program built with find_package.
mkdir -p "$scratch/cm"
if cmake -S "$here/consumer" -B "$scratch/cm/build" -DCMAKE_PREFIX_PATH="$prefix" >"$scratch/cm.log" 2>&1 &&
  cmake --build "$scratch/cm/build" >>"$scratch/cm.log" 2>&1; then
  "$scratch/cm/build/consumer" "$scratch/cm" || fail "find_package program run"
else
  cat "$scratch/cm.log"
  fail "find_package build"
fi

# Every installed man page renders, with no warnings from groff.
while IFS= read -r page; do
  rendered="$(MANWIDTH=80 man -l "$page" 2>"$scratch/man.err")" || fail "man -l $page"
  [[ -s "$scratch/man.err" ]] && { cat "$scratch/man.err"; fail "man -l $page warns"; }
  grep -q "^NAME" <<<"$rendered" || fail "$page has no NAME section"
  groff -man -ww -z "$page" 2>&1 | grep . && fail "groff warns about $page"
done < <(find "$prefix/share/man" -type f)

if ((failures > 0)); then
  echo "$failures install checks failed"
  exit 1
fi
echo "install tree: all checks hold"
