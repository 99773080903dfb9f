#!/usr/bin/env bash
# before_after.sh OLD_BUILD NEW_BUILD CORPUS_DIR WORKDIR REPS CORPUS...
#
# CPU time per query of two builds of the library (each build directory's
# bin/ndx_peer with its own lib/), one search handle kept per query file,
# over one index per corpus built by the new build (kept in WORKDIR and
# reused). Each query file runs through both builds in three forms: an
# in-memory result read like run.sh does, a ranked top 10
# (NDX_PEER_RANK=10), counts only (NDX_PEER_COUNT=1) and documents counted
# only (NDX_PEER_COUNT=1 NDX_PEER_FORM=2). Prints a table of the median per
# class, microseconds.
#
# Example:
#   bench/compare/before_after.sh /tmp/old/build build /tmp/ndxbench/corpus /tmp/ba 5 en-kjv ja-sjis
set -euo pipefail
if [ $# -lt 6 ]; then
  sed -n '2,13p' "$0" >&2
  exit 2
fi
OLD=$1 NEW=$2 C=$3 W=$4 REPS=$5
shift 5
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
codepage() {
  case $1 in ASCII) echo 7;; Shift_JIS) echo 1;; EUC-JP) echo 35;; UTF-8) echo 34;; GBK) echo 9;; Big5) echo 2;;
    *) echo "unknown encoding $1" >&2; exit 1;; esac
}
iconv_name() { case $1 in Shift_JIS) echo SHIFT_JIS;; Big5) echo BIG5;; *) echo "$1";; esac; }
peer() {  # build-dir arguments...
  local dir=$1; shift
  LD_LIBRARY_PATH="$dir/lib" NDX_PEER_CLOCK=cpu "$dir/bin/ndx_peer" "$@"
}
mkdir -p "$W"
for c in "$@"; do
  enc=$(awk '$1=="encoding"{print $2}' "$C/$c/MANIFEST")
  cp=$(codepage "$enc")
  python3 "$here/translate.py" < "$C/$c/queries.txt" > "$W/$c.utf8"
  case $enc in
    ASCII|UTF-8) cp "$W/$c.utf8" "$W/$c.queries";;
    *) iconv -f UTF-8 -t "$(iconv_name "$enc")" "$W/$c.utf8" > "$W/$c.queries";;
  esac
  x=$W/index-$c
  if [ ! -d "$x" ]; then
    mkdir -p "$x"
    peer "$NEW" build "$cp" "$C/$c/docs" "$x" --fold-case > /dev/null
  fi
  for form in plain rank10 count docs; do
    for b in old new; do
      dir=$OLD; [ "$b" = new ] && dir=$NEW
      case $form in
        plain) peer "$dir" query "$cp" "$x" "$W/$c.queries" "$REPS";;
        rank10) NDX_PEER_RANK=10 peer "$dir" query "$cp" "$x" "$W/$c.queries" "$REPS";;
        count) NDX_PEER_COUNT=1 peer "$dir" query "$cp" "$x" "$W/$c.queries" "$REPS";;
        docs) NDX_PEER_COUNT=1 NDX_PEER_FORM=2 peer "$dir" query "$cp" "$x" "$W/$c.queries" "$REPS";;
      esac > "$W/$c.$form.$b"
    done
  done
done
python3 - "$W" "$@" <<'PY'
import collections, statistics, sys
work, corpora = sys.argv[1], sys.argv[2:]
forms = ("plain", "rank10", "count", "docs")
print("| corpus | class | queries | result before | after | ranked top 10 before | after | counts only before | after"
      " | documents counted before | after |")
print("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
for c in corpora:
    times = {}
    for form in forms:
        for b in ("old", "new"):
            per = collections.defaultdict(list)
            for line in open(f"{work}/{c}.{form}.{b}"):
                f = line.rstrip("\n").split("\t")
                if f[0] == "Q":
                    per[f[1]].append(float(f[3]))
            times[form, b] = per
    for cls, values in times["plain", "old"].items():
        row = [c, cls, str(len(values))]
        row += ["%.0f" % statistics.median(times[form, b][cls]) for form in forms for b in ("old", "new")]
        print("| " + " | ".join(row) + " |")
PY
