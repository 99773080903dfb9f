#!/usr/bin/env bash
# run.sh CORPUS_DIR [RUNS] [QREPS] -- our engine against Xapian, SQLite FTS5
# and Groonga on the benchmark corpora, in one run, one table.
#
# CORPUS_DIR is the output of the shared make-corpora.sh (made here when it
# does not exist). Each build and each query pass is repeated RUNS times
# (default 3); each query runs once to warm up, then QREPS times (default 5).
# Our engine is measured twice: through the `ndx` command (one process per
# build and per query execution, when tools/ndx exists) and through
# ndx_peer, a driver over the exported calls that runs like the peer
# drivers (one process per query file), unranked and ranked (ndx-api-top10:
# the same index, every search ranked by term frequency and inverse document
# frequency keeping the best 10, the work the peers' queries do). The peer
# drivers and the corpus
# maker are the shared ones: NDX_PEERS_DIR names their directory (default
# ../shared/bench beside the repository).
# NDX_COMPARE_CLOCK=cpu times every engine by the CPU time of its process
# instead of wall time (for a machine shared with other work): the peer
# drivers are then compiled from the shared sources with their monotonic
# clock replaced by the process CPU-time clock; nothing else changes.
# NDX_COMPARE_CORPORA names the corpora to run (default all seven);
# NDX_COMPARE_CLI=0 leaves out the `ndx` command; NDX_COMPARE_BUILD names a
# finished build directory (its bin/ and lib/) to measure instead of building
# build-compare/ in Release.
# Writes $NDX_COMPARE_WORK (default /tmp/ndxbench/compare): results.tsv (raw),
# table.md (the tables) and differences.tsv (queries whose count differs
# from the expected count).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
here="$root/bench/compare"
C=${1:?usage: run.sh CORPUS_DIR [RUNS] [QREPS]}
N=${2:-3}
QR=${3:-5}
P=${NDX_PEERS_DIR:-$root/../shared/bench}
W=${NDX_COMPARE_WORK:-/tmp/ndxbench/compare}
B=$W/bin
CLOCK=${NDX_COMPARE_CLOCK:-wall}
case $CLOCK in wall|cpu) ;; *) echo "NDX_COMPARE_CLOCK must be wall or cpu" >&2; exit 2;; esac
build=${NDX_COMPARE_BUILD:-$root/build-compare}
[ -x "$P/build-peers.sh" ] || { echo "no peer drivers in $P (set NDX_PEERS_DIR)" >&2; exit 1; }

"$root/scripts/install-deps.sh" "$root/bench/compare/packages.txt"
[ -d "$C" ] || "$P/make-corpora.sh" "$C"
build_peers() {  # the shared peer drivers, timed by the chosen clock
  local clock=CLOCK_MONOTONIC src=$W/peer-src
  [ "$CLOCK" = cpu ] && clock=CLOCK_PROCESS_CPUTIME_ID
  mkdir -p "$B" "$src"
  for f in xapian_peer.cc fts5_peer.c groonga_peer.c ceiling.c; do
    sed "s/clock_gettime(CLOCK_MONOTONIC,/clock_gettime($clock,/" "$P/peers/$f" > "$src/$f"
    grep -q "clock_gettime($clock," "$src/$f" || { echo "cannot set the clock of $f" >&2; exit 1; }
  done
  g++ -O2 -o "$B/xapian_peer"  "$src/xapian_peer.cc"  -lxapian
  gcc -O2 -o "$B/fts5_peer"    "$src/fts5_peer.c"     -lsqlite3
  gcc -O2 -o "$B/groonga_peer" "$src/groonga_peer.c"  -I/usr/include/groonga -lgroonga
  gcc -O2 -o "$B/ceiling"      "$src/ceiling.c"
}
build_peers
export NDX_PEER_CLOCK=$CLOCK

CLI=${NDX_COMPARE_CLI:-1}
if [ -z "${NDX_COMPARE_BUILD:-}" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DNDX_TESTS=OFF >/dev/null
  targets="ndx4base ndx_peer"
  [ "$CLI" = 1 ] && grep -qs 'add_executable(ndx ' "$root/tools/ndx/CMakeLists.txt" && targets="$targets ndx"
  cmake --build "$build" -j2 --target $targets >/dev/null
fi
NDX=$build/bin/ndx
[ "$CLI" = 1 ] && [ -x "$NDX" ] || NDX=
export LD_LIBRARY_PATH=$build/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}

RES=$W/results.tsv
mkdir -p "$W"
: > "$RES"
printf 'clock\t%s\nload-start\t%s\n' "$CLOCK" "$(cut -d' ' -f1-3 /proc/loadavg)" > "$W/conditions.tsv"

codepage() {  # our code page number of a corpus encoding
  case $1 in ASCII) echo 7;; Shift_JIS) echo 1;; EUC-JP) echo 35;; UTF-8) echo 34;; GBK) echo 9;; Big5) echo 2;;
    *) echo "unknown encoding $1" >&2; exit 1;; esac
}
iconv_name() {
  case $1 in Shift_JIS) echo SHIFT_JIS;; Big5) echo BIG5;; *) echo "$1";; esac
}
record() {  # corpus engine run BUILD-line index-dir
  printf '%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" "$(du -s --block-size=1 "$5" | cut -f1)" >> "$RES"
}
record_queries() {  # corpus engine run queries-file output-file
  paste <(cut -f1,2,3 "$4") <(grep $'^Q\t' "$5" | cut -f3,4) | sed "s/^/$1\t$2\t$3\tQ\t/" >> "$RES"
}

ALL=${NDX_COMPARE_CORPORA:-en-kjv en-large ja-euc ja-sjis ja-utf8 zh-gbk zh-big5}
for c in $ALL; do
  enc=$(awk '$1=="encoding"{print $2}' "$C/$c/MANIFEST")
  cp=$(codepage "$enc")
  d=$C/$c/docs
  find "$d" -name '*.txt' -print0 | xargs -0 cat > /dev/null          # warm the page cache
  # Our queries: translated, then in the corpus encoding (as queries.native.txt is made).
  qours=$W/queries/$c.txt
  mkdir -p "$W/queries"
  python3 "$here/translate.py" < "$C/$c/queries.txt" > "$W/queries/$c.utf8"
  case $enc in
    ASCII|UTF-8) cp "$W/queries/$c.utf8" "$qours";;
    *) iconv -f UTF-8 -t "$(iconv_name "$enc")" "$W/queries/$c.utf8" > "$qours"
       iconv -f UTF-8 -t "$(iconv_name "$enc")" "$C/$c/queries.txt" | cmp -s - "$C/$c/queries.native.txt" ||
         { echo "$c: queries.txt does not convert to queries.native.txt" >&2; exit 1; };;
  esac
  # Peers read UTF-8: zh corpora are converted; ja-euc and ja-sjis are measured through ja-utf8.
  case $c in
    zh-*) rm -rf "$W/utf8/$c"; mkdir -p "$W/utf8/$c"; "$B/ceiling" iconv "$(iconv_name "$enc")" "$d" "$W/utf8/$c" >/dev/null
          pdocs=$W/utf8/$c;;
    *) pdocs=$d;;
  esac
  case $c in ja-euc|ja-sjis) peers="";; en-*) peers="xapian fts5 groonga"; tok=unicode61;; *) peers="xapian fts5 groonga"; tok=trigram;; esac
  for i in $(seq "$N"); do
    x=$W/idx/$c-ndx-api; rm -rf "$x"; mkdir -p "$x"
    b=$("$build/bin/ndx_peer" build "$cp" "$d" "$x" --fold-case)
    "$build/bin/ndx_peer" query "$cp" "$x" "$qours" "$QR" > "$W/q.out"
    record "$c" ndx-api "$i" "$b" "$x"; record_queries "$c" ndx-api "$i" "$C/$c/queries.txt" "$W/q.out"
    NDX_PEER_RANK=10 "$build/bin/ndx_peer" query "$cp" "$x" "$qours" "$QR" > "$W/q.out"
    record_queries "$c" ndx-api-top10 "$i" "$C/$c/queries.txt" "$W/q.out"
    if [ -n "$NDX" ]; then
      x=$W/idx/$c-ndx; rm -rf "$x"; mkdir -p "$x"
      b=$(python3 "$here/ndx_cli.py" build "$NDX" "$x" "$cp" "$d" --fold-case)
      python3 "$here/ndx_cli.py" query "$NDX" "$x" "$W/queries/$c.utf8" "$QR" > "$W/q.out"
      record "$c" ndx "$i" "$b" "$x"; record_queries "$c" ndx "$i" "$C/$c/queries.txt" "$W/q.out"
    fi
    for p in $peers; do
      x=$W/idx/$c-$p; rm -rf "$x"; mkdir -p "$x"; q=$C/$c/queries.txt
      case $p in
        xapian)  b=$("$B/xapian_peer" build "$pdocs" "$x/db");      "$B/xapian_peer" query "$x/db" "$q" "$QR" > "$W/q.out";;
        fts5)    b=$("$B/fts5_peer" build "$pdocs" "$x/db" $tok);   "$B/fts5_peer" query "$x/db" "$q" "$QR" $tok > "$W/q.out";;
        groonga) b=$("$B/groonga_peer" build "$pdocs" "$x/db");     "$B/groonga_peer" query "$x/db" "$q" "$QR" > "$W/q.out";;
      esac
      record "$c" "$p" "$i" "$b" "$x"; record_queries "$c" "$p" "$i" "$q" "$W/q.out"
      rm -rf "$x"
    done
  done
done
printf 'load-end\t%s\n' "$(cut -d' ' -f1-3 /proc/loadavg)" >> "$W/conditions.tsv"
python3 "$here/report.py" "$RES" "$C" "$W"
