#!/usr/bin/env bash
# same_results.sh OLD_BUILD NEW_BUILD CORPUS_DIR [WORKDIR]
#
# Runs every query of every benchmark corpus through two builds of the
# library (each build directory's bin/ndx_peer with its own lib/) over one
# index per corpus, built by the new build, and compares each query's
# digest: return code, documents, records and a hash of every record
# (document, position, length, quality). Prints per corpus how many queries
# ran and how many differ; exits 1 when any differs.
# NDX_PEER_RANK=N or NDX_PEER_COUNT=1 in the environment compares ranked
# searches (the best N documents in their delivered order) or counts only;
# NDX_PEER_FORM=2 one record per document (with NDX_PEER_COUNT=1: documents
# counted only).
#
# Example, the engine before and after a change to search:
#   bench/compare/same_results.sh /tmp/old/build build /tmp/ndxbench/corpus
set -euo pipefail
if [ $# -lt 3 ]; then
  sed -n '2,16p' "$0" >&2
  exit 2
fi
OLD=$1 NEW=$2 C=$3
W=${4:-$(mktemp -d /tmp/ndxresults.XXXXXX)}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
codepage() {
  case $1 in ASCII) echo 7;; Shift_JIS) echo 1;; EUC-JP) echo 35;; UTF-8) echo 34;; GBK) echo 9;; Big5) echo 2;;
    *) echo "unknown encoding $1" >&2; exit 1;; esac
}
iconv_name() { case $1 in Shift_JIS) echo SHIFT_JIS;; Big5) echo BIG5;; *) echo "$1";; esac; }
peer() {  # build-dir arguments...
  local dir=$1; shift
  LD_LIBRARY_PATH="$dir/lib" "$dir/bin/ndx_peer" "$@"
}
status=0
for c in en-kjv en-large ja-euc ja-sjis ja-utf8 zh-gbk zh-big5; do
  [ -d "$C/$c" ] || continue
  enc=$(awk '$1=="encoding"{print $2}' "$C/$c/MANIFEST")
  cp=$(codepage "$enc")
  python3 "$here/translate.py" < "$C/$c/queries.txt" > "$W/$c.utf8"
  case $enc in
    ASCII|UTF-8) cp "$W/$c.utf8" "$W/$c.queries";;
    *) iconv -f UTF-8 -t "$(iconv_name "$enc")" "$W/$c.utf8" > "$W/$c.queries";;
  esac
  x=$W/index-$c
  rm -rf "$x"; mkdir -p "$x"
  peer "$NEW" build "$cp" "$C/$c/docs" "$x" --fold-case > /dev/null
  peer "$OLD" query "$cp" "$x" "$W/$c.queries" 0 > "$W/$c.old"
  peer "$NEW" query "$cp" "$x" "$W/$c.queries" 0 > "$W/$c.new"
  differ=$(diff "$W/$c.old" "$W/$c.new" | grep -c '^>' || true)
  echo "$c: $(grep -c '^D' "$W/$c.new") queries, $differ differ"
  [ "$differ" = 0 ] || status=1
  rm -rf "$x"
done
exit $status
