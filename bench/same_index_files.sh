#!/bin/bash
# same_index_files.sh OLD_NDX NEW_NDX DOCDIR CODEPAGE [WORKDIR]
#
# Builds the index of one benchmark corpus with two builds of the `ndx`
# command (`ndx create bench --dir D --codepage N --fold-case DOCDIR`, as
# bench/compare/run.sh does) and compares every file of the two indexes byte
# for byte, except the write time of key file headers (bytes 88-91 of piece
# 0000 of each ndx.?EY stream). Prints each file with its size and whether
# it matches; exits 1 when any file differs or is missing on one side.
#
# Example, the engine before and after a change:
#   bench/same_index_files.sh /tmp/old/bin/ndx build/bin/ndx \
#       /tmp/ndxbench/corpus/en-kjv/docs 7
set -euo pipefail
if [ $# -lt 4 ]; then
  sed -n '2,13p' "$0" >&2
  exit 2
fi
OLD=$1 NEW=$2 DOCS=$3 CP=$4
WORK=${5:-$(mktemp -d /tmp/ndxsame.XXXXXX)}
mkdir -p "$WORK/old" "$WORK/new"
for side in old new; do
  bin=$OLD; [ $side = new ] && bin=$NEW
  rm -rf "${WORK:?}/$side"/*
  /usr/bin/time -f "$side: %e s wall, %U s user, %M kB peak" \
    "$bin" create bench --dir "$WORK/$side" --codepage "$CP" --fold-case "$DOCS" >/dev/null
done
python3 - "$WORK/old" "$WORK/new" <<'PY'
import os, sys
old, new = sys.argv[1], sys.argv[2]

def files(root):
    out = {}
    for d, _, names in os.walk(root):
        for n in names:
            p = os.path.join(d, n)
            out[os.path.relpath(p, root)] = p
    return out

def is_key_header(rel):
    parts = rel.split(os.sep)
    def key_name(n):
        ext = os.path.splitext(n)[1]
        return len(ext) == 4 and ext.endswith('EY')
    return key_name(parts[-1]) or (parts[-1] == '0000' and len(parts) > 1 and key_name(parts[-2]))

def content(path, rel):
    b = bytearray(open(path, 'rb').read())
    if is_key_header(rel) and len(b) >= 92:
        b[88:92] = b'\0\0\0\0'
    return bytes(b)

a, b = files(old), files(new)
bad = 0
for rel in sorted(set(a) | set(b)):
    if rel not in a or rel not in b:
        print(f'{rel}: only in {"old" if rel in a else "new"}'); bad += 1; continue
    ca, cb = content(a[rel], rel), content(b[rel], rel)
    same = ca == cb
    bad += not same
    print(f'{rel}: {len(ca)} / {len(cb)} bytes {"same" if same else "DIFFERENT"}')
print(f'{len(set(a) | set(b))} files, {bad} differ')
sys.exit(1 if bad else 0)
PY
