#!/usr/bin/env bash
# Builds the project, indexes the bundled sample documents (samples/) with the
# ndx command and runs a few queries that show what the engine finds: words,
# a phrase, masks, stemming, Boolean queries, a ranked query, and Japanese
# text in Shift-JIS and UTF-8 found through character grams, each with a
# highlighted snippet.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/install-deps.sh scripts/packages/demo.txt
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target ndx >/dev/null

ndx=build/bin/ndx
indexes=build/demo
rm -rf "$indexes"
mkdir -p "$indexes"

# Shows a command (arguments with blanks or special characters quoted), then
# runs it.
show() {
  printf '\n\033[1m$ ndx'
  local arg
  for arg in "$@"; do
    if [[ "$arg" =~ ^[A-Za-z0-9_./-]+$ ]]; then printf ' %s' "$arg"; else printf " '%s'" "$arg"; fi
  done
  printf '\033[0m\n'
  "$ndx" "$@"
}

section() { printf '\n\033[1;34m== %s\033[0m\n' "$1"; }

section "Indexes over the samples: English (Windows-1252), Japanese in Shift-JIS and in UTF-8"
show create en --dir "$indexes" --codepage cp1252 samples/en
show create ja-sjis --dir "$indexes" --codepage sjis samples/ja-sjis
show create ja-utf8 --dir "$indexes" --codepage utf8 samples/ja-utf8
show info "$indexes/en"

section "A word"
show search "$indexes/en" heron

section "A phrase"
show search "$indexes/en" '"stone bridge"'

section "Masks: * stands for any run of characters, ? for any one character"
show search "$indexes/en" 'riv*'
show search "$indexes/en" 'h?ron'

section "Words that must all match, OR, and words to leave out"
show search "$indexes/en" 'fox (dog OR wall)'
show search "$indexes/en" 'river -storm'

section "The engine's own query language (--raw): stemming finds the word and its inflected forms"
show search "$indexes/en" 'waits%STEM' --raw

section "Ranked by score (term frequency, inverse document frequency)"
show search "$indexes/en" 'river OR heron' --rank

section "Japanese through character grams: the same query in Shift-JIS and UTF-8 indexes"
show search "$indexes/ja-sjis" '青鷺'
show search "$indexes/ja-utf8" '青鷺'
show search "$indexes/ja-utf8" '索引 検索'

section "Keeping an index current: add a document, delete one"
extra="$indexes/extra"
mkdir -p "$extra"
printf 'A heron and a fox met by the river at dawn.\n' >"$extra/meeting.txt"
show add "$indexes/en" "$extra/meeting.txt"
show search "$indexes/en" 'heron fox'
show delete "$indexes/en" "$extra/meeting.txt"
show search "$indexes/en" 'heron fox'

section "A thesaurus: water also finds its narrower terms (sea, river, rain) and their synonyms"
show thesaurus compile "$indexes/nature" samples/thesaurus/nature.def --codepage cp1252
show search "$indexes/en" water --thesaurus "$indexes/nature"

section "Output for scripts"
show search "$indexes/en" bread --json
