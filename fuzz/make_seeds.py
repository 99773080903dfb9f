#!/usr/bin/env python3
"""Writes the generated seeds of the fuzz targets' regression corpus.

fuzz/corpus/<target>/ holds the seeds of one libFuzzer target, which
scripts/fuzz.sh passes to it as a read-only corpus beside the scratch
corpus it grows. Seeds named gen-* are small valid inputs written here;
any other file there is an input that once made a target fail, kept so
that every run tries it again. Run this after changing an input format:

    python3 fuzz/make_seeds.py
"""
import os
import struct
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def be32(*values):
    return b"".join(struct.pack(">I", v & 0xFFFFFFFF) for v in values)


def deletion_list(numbers):
    return be32(len(numbers)) + bytes(28) + be32(*numbers)


def stop_word_input(width, grouped, longer, sources):
    """The stop_word_fuzz input of one list: the selector (counts as given
    are small, total from the counts, width 1 + sel % 3), the ten counts,
    the number of longer words, total and attribute, the source size in
    units of 4 bytes, then the data."""
    counts = [0] * 10
    for w in grouped:
        counts[len(w) // width - 1] += 1
    source = b"".join(s + b"\0" for s in sources)
    assert len(source) % 4 == 0 and len(source) // 4 < 8
    data = b"".join(sorted(grouped, key=lambda w: (len(w), w)))
    data += b"".join(struct.pack(">H", len(w) // width) + w for w in longer)
    sel = 0x40 | (width - 1)
    return (bytes([1, sel]) + be32(*counts) + be32(len(longer)) + be32(0) + be32(7) + be32(len(source) // 4)
            + data + source)


def occ(docno, position, length):
    return struct.pack("<iiHBB4x", docno, position, length, 100, 0)


def result_type4(flags, body):
    header = bytearray(128)
    header[0:4] = struct.pack("<i", -1)
    header[12] = flags
    return bytes(header) + body


def docmap(version, docs, extra=""):
    lines = [f"ndxmap {version}", "codepage 1", "gram 2", "rule 0", "fold 1"]
    if version == 2:
        lines += ["hidden 0", "ignore 1", "exclude *.tmp", "root /srv/docs"] + ([extra] if extra else [])
    for docno, live, path in docs:
        stamp = " 120 1700000000000000000" if version == 2 else ""
        lines.append(f"doc {docno} {'+' if live else '-'}{stamp} {path}")
    return ("\n".join(lines) + "\n").encode()


def wide(text):
    return text.encode("utf-16-be")


SEEDS = {
    "deletion_list_fuzz": {
        "three": deletion_list([3, 17, 40]),
        "repeated": deletion_list([5, 5, 9]),
        "unsorted": deletion_list([9, 2]),
    },
    "stop_word_fuzz": {
        "english": stop_word_input(2, [wide("a"), wide("an"), wide("the")], [wide("notwithstanding")],
                                   [b"a", b"an", b"the", b"ab"]),
        "narrow": stop_word_input(1, [b"of", b"to"], [], [b"of", b"to", b"a"]),
    },
    "system_file_fuzz": {
        "both-columns": b"1048576 524288\n65536 65536\n10 10\nD N\n<<<<<vvglength>>>>> 0\nN Y\nend\n",
        "batch-only": b"4194304\n131072\n",
        "out-of-range": b"100 999999999\n1 1\n\nX\n",
    },
    "backref_fuzz": {
        "type1": occ(2, 1, 3) + occ(2, 7, 3) + occ(9, 4, 5),
        "type4": result_type4(0x80, occ(1, 2, 3) + occ(4, 1, 1)),
        "type4-docnos": result_type4(0xC0, struct.pack("<iii", 3, 8, 21)),
        "query": b"fox * 'earlier.res' - \"it's\"",
    },
    "docmap_fuzz": {
        "version2": docmap(2, [(0, True, "/srv/docs/a.txt"), (1, False, "/srv/docs/b.txt"),
                               (2, True, "/srv/docs/sub dir/c.txt")]),
        "version1": docmap(1, [(0, True, "/home/u/x.txt"), (3, True, "/home/u/y.txt")]),
        "out-of-order": docmap(2, [(5, True, "/d/5"), (2, True, "/d/2")]),
        "intent-delete": b"delete 1 2 40\n",
        "intent-add": b"add 17\n",
        "intent-create": b"create 1234567\n",
    },
    "ndx_query_fuzz": {
        "words": b"warranty license",
        "or-not": b"a b OR c -storm NOT wind",
        "phrase-group": b"fox (dog OR \"stone wall\") -(a b)",
        "masks-specials": b"riv* h?ron don't 'r.txt' C# +1",
        "full-width": "（a OR b）　＇results＇ fox％STEM −storm ＂stone bridge＂".encode(),
        "deep": b"(" * 70 + b"w" + b")" * 70,
    },
    "search_fuzz": {
        "query": b"\x00\x00\x00fox * (dog + wall) - cat",
        "phrase-proximity": b"\x07\x00\x01\"stone bridge\" %2 river",
        "struct-order": b"\x00\x02\x00(1 * 2) + 3",
    },
    "definition_fuzz": {
        "cars": b"\x00:WORDS:SYNONYM\ncar\nautomobile :80\n:WORDS\n.LOWER_THAN vehicle\ncar\nbicycle :60\n",
    },
}


def main():
    for target, seeds in SEEDS.items():
        directory = os.path.join(ROOT, target)
        os.makedirs(directory, exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(directory, "gen-" + name), "wb") as f:
                f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
