#!/usr/bin/env python3
"""End-to-end test of the ndx command: runs the built program on documents
in a temporary directory and checks its output, counts and exit codes.

Usage: ndx_cli_test.py PATH_TO_NDX
"""
import fcntl
import json
import os
import shutil
import subprocess
import sys
import tempfile

NDX = sys.argv[1]
failures = []


def run(*args, cwd):
    p = subprocess.run([NDX, *args], cwd=cwd, capture_output=True)
    return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")


def check(what, condition, detail=""):
    if not condition:
        failures.append(f"{what}: {detail}")


def expect_exit(what, result, code):
    check(what, result[0] == code, f"exit {result[0]}, expected {code}; stderr: {result[2].strip()}")


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def search_json(cwd, query, *extra):
    code, out, err = run("search", "idx/en", query, "--json", "--limit", "0", *extra, cwd=cwd)
    check(f"search {query} --json exit", code == 0, err)
    docs = []
    for line in out.splitlines():
        try:
            docs.append(json.loads(line))
        except json.JSONDecodeError as e:
            failures.append(f"search {query}: line is not JSON ({e}): {line!r}")
    return docs


def doc_numbers(docs):
    return sorted(d["docno"] for d in docs)


def check_hits(cwd, query, docs, word):
    """Every hit range of every document holds the word (ignoring case)."""
    for d in docs:
        with open(os.path.join(cwd, d["path"]), "rb") as f:
            data = f.read()
        check(f"{query} hits of {d['path']}", len(d["hits"]) == d["occurrences"], str(d))
        for start, end in d["hits"]:
            got = data[start:end].decode("utf-8", "replace").lower()
            check(f"{query} hit in {d['path']}", got == word, f"[{start},{end}) is {got!r}")
        check(f"{query} snippet of {d['path']}", f"[{word}]" in d["snippet"].lower(), d["snippet"])


def fox_paths(cwd):
    """The paths that search fox shows, or the failure it reports."""
    code, out, err = run("search", "idx/en", "fox", "--json", cwd=cwd)
    if code != 0:
        return code, err
    return code, [(d["docno"], d["path"]) for d in map(json.loads, out.splitlines())]


def check_document_maps(cwd):
    """search finds the entries of the documents it shows in maps whose lines
    are far apart or out of order, and reports a bad or cut map clearly."""
    map_path = os.path.join(cwd, "idx", "en.ndxmap")
    with open(map_path, "rb") as f:
        original = f.read()
    lines = original.splitlines(keepends=True)
    header = [line for line in lines if not line.startswith(b"doc ")]
    docs = [line for line in lines if line.startswith(b"doc ")]
    expected = [(0, "docs/a.txt"), (2, "docs/sub/c.txt")]
    check("map fixture", fox_paths(cwd) == (0, expected), str(fox_paths(cwd)))
    padding = [b"doc %d - /gone/%s.txt\n" % (n, b"p" * (n % 97)) for n in range(len(docs), 5000)]
    readable = {
        "many lines after": b"".join(header + docs + padding),
        "out of order": b"".join(header + docs[::-1]),
    }
    # Every command that reads the whole map reports any bad line; search
    # reads only the header and the lines of the documents it shows.
    bad = [  # what, map, whether search sees the fault
        ("empty", b"", True),
        ("cut in a line", original[:-4], True),
        ("not a map", original.replace(b"ndxmap 1", b"ndxmap 2"), True),
        ("bad code page", original.replace(b"codepage 8", b"codepage 99"), True),
        ("bad line of a document shown", original.replace(b"doc 2 + ", b"doc 2 * "), True),
        ("NUL in a path shown", original.replace(b"/docs/a.txt", b"/docs/a\0.txt"), True),
        ("number too large", original + b"doc 99999999999 + /x\n", False),
        ("attribute after the documents", original + b"gram 2\n", False),
    ]
    try:
        for what, data in readable.items():
            write(map_path, data)
            got = fox_paths(cwd)
            check(f"map {what}", got == (0, expected), str(got))
        for what, data, seen_by_search in bad:
            write(map_path, data)
            got = fox_paths(cwd)
            if seen_by_search:
                check(f"map {what}: search", got[0] == 1 and "idx/en" in got[1] and "not a document map" in got[1],
                      str(got))
            for command in (("info", "idx/en"), ("delete", "idx/en", "1")):
                code, _, err = run(*command, cwd=cwd)
                check(f"map {what}: {command[0]}", code == 1 and "idx/en" in err and "not a document map" in err,
                      f"{code} {err}")
    finally:
        write(map_path, original)


def tree(path):
    """Every file below path with its contents."""
    found = {}
    for top, _, names in os.walk(path):
        for name in names:
            with open(os.path.join(top, name), "rb") as f:
                found[os.path.relpath(os.path.join(top, name), path)] = f.read()
    return found


def check_create_replaces_only_indexes(tmp):
    """create refuses to replace what is not an index of its name, touching
    nothing, and never indexes the index's own files."""
    base = os.path.join(tmp, "own")
    write(os.path.join(base, "notes", "a.txt"), b"hello notes\n")
    write(os.path.join(base, "src", "s.txt"), b"source text\n")
    write(os.path.join(base, "papers", "p.txt"), b"my paper\n")
    write(os.path.join(base, "plain"), b"a file\n")
    write(os.path.join(base, "mapped.ndxmap"), b"my own notes\n")
    write(os.path.join(base, "linked", "x"), b"")
    os.remove(os.path.join(base, "linked", "x"))
    os.symlink("../src", os.path.join(base, "linked", "Fullmain"))
    refused = [  # what, arguments, the entry that must survive
        ("the source directory itself", ("notes", "notes"), "notes/a.txt"),
        ("an unrelated directory", ("papers", "src"), "papers/p.txt"),
        ("a plain file", ("plain", "src"), "plain"),
        ("a file in the place of the map", ("mapped", "src"), "mapped.ndxmap"),
        ("a link among index names", ("linked", "src"), "linked/Fullmain"),
    ]
    for what, args, survivor in refused:
        before = tree(base)
        code, out, err = run("create", *args, cwd=base)
        check(f"create over {what}", code == 1 and "nothing was changed" in err, f"{code} {out} {err}")
        check(f"create over {what} keeps everything", tree(base) == before, survivor)
        check(f"create over {what} leaves {survivor}", os.path.lexists(os.path.join(base, survivor)), "")

    # An index of that name is replaced, and an index kept inside the tree it
    # indexes never indexes its own directory, map or work files.
    inside = os.path.join(tmp, "inside")
    write(os.path.join(inside, "a.txt"), b"alpha beta\n")
    write(os.path.join(inside, "me.txt"), b"gamma\n")
    for attempt in ("first", "second"):
        code, out, err = run("create", "me", ".", cwd=inside)
        check(f"create me . ({attempt})", code == 0 and "indexed 2 documents" in out, f"{code} {out} {err}")
    with open(os.path.join(inside, "me.ndxmap"), "rb") as f:
        mapped = [line.split(b" ", 3)[3] for line in f.read().splitlines() if line.startswith(b"doc ")]
    check("own files not mapped", sorted(os.path.basename(p) for p in mapped) == [b"a.txt", b"me.txt"],
          str(mapped))
    code, out, err = run("add", "me", "me", cwd=inside)
    check("add of the index itself", code == 1 and "belongs to the index" in err, f"{code} {out} {err}")

    # A query character that the index's code page cannot hold.
    write(os.path.join(tmp, "l1docs", "a.txt"), b"caf\xe9 au lait\n")
    code, out, err = run("create", "l1", "--codepage", "latin1", "l1docs", cwd=tmp)
    check("create latin1", code == 0, err)
    code, out, err = run("search", "l1", "\u03a9", cwd=tmp)
    check("query outside the code page", code == 1 and "cannot be written in code page" in err and "latin1" in err,
          f"{code} {out} {err}")


def killed_at_rename(cwd, source, *args):
    """Runs ndx with args, killed (SIGKILL) at the first rename of the file
    `source`, as a crash at that step would stop it."""
    p = subprocess.run(["strace", "-f", "-qq", "-o", os.devnull, "-P", os.path.join(cwd, source),
                        "-e", "trace=rename,renameat,renameat2",
                        "-e", "inject=rename,renameat,renameat2:signal=SIGKILL:when=1", NDX, *args],
                       cwd=cwd, capture_output=True)
    return p.returncode


def found_paths(cwd, query):
    code, out, err = run("search", "idx", query, "--json", cwd=cwd)
    if code != 0:
        return f"exit {code}: {err}"
    return sorted(json.loads(line)["path"] for line in out.splitlines())


def check_map_commits_with_the_index(tmp):
    """A crash at any step of create, add or delete leaves the index and its
    document map naming the same documents, once the next command ran."""
    if shutil.which("strace") is None:
        failures.append("strace is not installed: the crash cases of the document map cannot run")
        return
    cases = [  # what, crashed command, file whose rename the crash stops, query, paths found after, next command
        ("add, before the engine commits", ("add", "idx", "more/g.txt"), "idx.ndxmap.intent.tmp",
         "gamma", [], ("add", "idx", "more/g.txt"), 0),
        ("add, after the engine commits", ("add", "idx", "more/g.txt"), "idx.ndxmap.new",
         "gamma", ["more/g.txt"], ("add", "idx", "more/g.txt"), 1),
        ("delete, before the engine commits", ("delete", "idx", "0"), "idx.ndxmap.intent.tmp",
         "alpha", ["docs/a.txt"], ("delete", "idx", "0"), 0),
        ("delete, after the engine commits", ("delete", "idx", "0"), "idx.ndxmap.new",
         "alpha", [], ("delete", "idx", "0"), 1),
        ("create over an index, after the engine commits", ("create", "idx", "more"), "idx.ndxmap.new",
         "gamma", ["more/g.txt"], ("add", "idx", "more/g.txt"), 1),
        ("create over an index, before the engine commits", ("create", "idx", "more"), "idx.ndxmap.intent.tmp",
         "alpha", ["docs/a.txt"], ("delete", "idx", "docs/a.txt"), 0),
    ]
    for what, crashed, source, query, after, following, following_exit in cases:
        cwd = tempfile.mkdtemp(dir=tmp)
        write(os.path.join(cwd, "docs", "a.txt"), b"alpha beta\n")
        write(os.path.join(cwd, "docs", "b.txt"), b"beta\n")
        write(os.path.join(cwd, "more", "g.txt"), b"gamma\n")
        code, out, err = run("create", "idx", "docs", cwd=cwd)
        check(f"{what}: setup", code == 0, err)
        code = killed_at_rename(cwd, source, *crashed)
        check(f"{what}: killed", code == -9 or code == 137, f"exit {code}")
        check(f"{what}: search after the crash", found_paths(cwd, query) == after, str(found_paths(cwd, query)))
        leftovers = [n for n in os.listdir(cwd) if n.startswith("idx.ndxmap.")]
        check(f"{what}: journal resolved", leftovers == [], str(leftovers))
        code, out, err = run(*following, cwd=cwd)
        check(f"{what}: {' '.join(following)}", code == following_exit, f"{code} {out} {err}")
        code, out, err = run("info", "idx", cwd=cwd)
        check(f"{what}: info", code == 0, err)

    # While one command changes the index, another that would change it is
    # refused at once and a search reads the last committed map.
    with open(os.path.join(cwd, "idx.ndxlock"), "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        for command in (("add", "idx", "docs/b.txt"), ("delete", "idx", "1"), ("create", "idx", "docs")):
            code, out, err = run(*command, cwd=cwd)
            check(f"{command[0]} beside a writer", code == 1 and "in use" in err, f"{code} {err}")
        check("search beside a writer", found_paths(cwd, "beta") == ["docs/b.txt"], str(found_paths(cwd, "beta")))


def check_life_cycle(tmp):
    """Fuzzy searches, merge, verify and keys on an index of its own."""
    write(os.path.join(tmp, "life", "a.txt"), b"the retrieval engine works\n")
    write(os.path.join(tmp, "life", "b.txt"), b"an unrelated text about cats\n")
    write(os.path.join(tmp, "life2", "c.txt"), b"a retreival of cats\n")
    for args in (("create", "life", "--dir", "idx", "--codepage", "cp1252", "life"), ("add", "idx/life", "life2")):
        code, _, err = run(*args, cwd=tmp)
        check(" ".join(args[:2]), code == 0, err)

    def docs(*args):
        code, out, err = run("search", "idx/life", *args, "--json", cwd=tmp)
        check(f"search {args}", code == 0, err)
        return sorted(json.loads(line)["docno"] for line in out.splitlines()) if code == 0 else []

    check("exact word", docs("retrieval") == [0], "")
    check("word~60", docs("retrieval~60") == [0, 2], str(docs("retrieval~60")))
    check("word%60", docs("retrieval%60") == [0, 2], "")
    check("--fuzzy 60", docs("retrieval * cats", "--fuzzy", "60") == [2], str(docs("retrieval * cats", "--fuzzy", "60")))
    check("--fuzzy keeps masks exact", docs("retri*", "--fuzzy", "60") == [0], "")
    for bad in ("0", "100", "x"):
        expect_exit(f"--fuzzy {bad}", run("search", "idx/life", "cats", "--fuzzy", bad, cwd=tmp), 2)

    code, out, err = run("verify", "idx/life", cwd=tmp)
    check("verify", code == 0 and "verified" in out and "supplementary half: 1 live document" in out, f"{out} {err}")
    code, out, err = run("keys", "idx/life", "ret", cwd=tmp)
    check("keys with a prefix", code == 0 and out.splitlines() == ["RETRIEVAL\t1\t1"], f"{out!r} {err}")
    code, _, err = run("delete", "idx/life", "1", cwd=tmp)
    code, out, err = run("merge", "idx/life", cwd=tmp)
    check("merge", code == 0 and "merged" in out, err)
    check("merged index has one half", not os.path.exists(os.path.join(tmp, "idx", "life", "Fullsupp")), "")
    check("search after merge", docs("retrieval~60") == [0, 2] and docs("cats") == [2], "")
    code, out, err = run("keys", "idx/life", cwd=tmp)
    keys = [line.split("\t")[0] for line in out.splitlines()]
    check("keys after merge", code == 0 and "RETREIVAL" in keys and "UNRELATED" not in keys, out)

    posting = os.path.join(tmp, "idx", "life", "Fullmain", "ndx.POS", "0000")
    with open(posting, "r+b") as f:
        f.truncate(os.path.getsize(posting) - 2)
    code, out, err = run("verify", "idx/life", cwd=tmp)
    check("verify finds damage", code == 1 and "damaged" in err, f"{code} {out} {err}")


def main():
    with tempfile.TemporaryDirectory(prefix="ndx_cli_") as tmp:
        docs = {
            "docs/a.txt": b"The quick brown fox\njumps over the lazy dog.\n",
            "docs/b.txt": b"A lazy afternoon by the river.\n",
            "docs/sub/c.txt": b"Brown bread and brown butter. Fox tales, FOX tails.\n",
            "docs/sub/d.txt": b"Nothing to see here.\n",
        }
        for name, data in docs.items():
            write(os.path.join(tmp, name), data)
        os.symlink("missing-target.txt", os.path.join(tmp, "docs", "sub", "e.txt"))
        os.makedirs(os.path.join(tmp, "idx"))

        # Usage errors and help.
        for sub in ("create", "add", "delete", "search", "info", "merge", "verify", "keys"):
            code, out, _ = run(sub, "--help", cwd=tmp)
            check(f"{sub} --help", code == 0 and "Usage: ndx " + sub in out, out[:80])
        expect_exit("no command", run(cwd=tmp), 2)
        expect_exit("unknown command", run("frobnicate", cwd=tmp), 2)
        expect_exit("unknown option", run("search", "idx/en", "fox", "--colour", cwd=tmp), 2)
        expect_exit("missing query", run("search", "idx/en", cwd=tmp), 2)
        expect_exit("bad code page", run("create", "x", "--codepage", "klingon", "docs", cwd=tmp), 2)
        expect_exit("bad gram", run("create", "x", "--gram", "4", "docs", cwd=tmp), 2)
        expect_exit("option without value", run("create", "x", "docs", "--dir", cwd=tmp), 2)

        # create: the broken link is reported and skipped, the rest indexed.
        code, out, err = run("create", "en", "--dir", "idx", "--codepage", "cp1252", "docs", cwd=tmp)
        check("create exit", code == 1, f"{code} {err}")
        check("create reports the broken link", "e.txt" in err and "skipped" in err, err)
        check("create summary", "indexed 4 documents" in out, out)
        check("map beside the index", os.path.isfile(os.path.join(tmp, "idx", "en.ndxmap")), "")
        check("index directory", os.path.isdir(os.path.join(tmp, "idx", "en")), "")
        check("map not inside the index", not os.path.exists(os.path.join(tmp, "idx", "en", "en.ndxmap")), "")

        # search: documents in sorted order from 0: a=0, b=1, c=2, d=3.
        cases = [("fox", [0, 2]), ("lazy", [0, 1]), ('"lazy dog"', [0]), ("brown * fox", [0, 2]),
                 ("fox + river", [0, 1, 2]), ("brown - fox", []), ("missing", []),
                 ("f?x", [0, 2]), ("bro*", [0, 2]), ("jumping%STEM", [0]), ("tail%STEM", [2])]
        for query, expected in cases:
            found = search_json(tmp, query)
            check(f"search {query}", doc_numbers(found) == expected, f"{doc_numbers(found)} != {expected}")
        fox = search_json(tmp, "fox")
        check("fox occurrences", [d["occurrences"] for d in sorted(fox, key=lambda d: d["docno"])] == [1, 2], str(fox))
        check_hits(tmp, "fox", fox, "fox")
        ranked = search_json(tmp, "fox", "--rank")
        check("ranked order", [d["docno"] for d in ranked] == [2, 0], str(ranked))
        scores = [d.get("score", 0) for d in ranked]
        check("ranked scores", all(x > 0 for x in scores) and scores == sorted(scores, reverse=True), str(scores))
        code, out, _ = run("search", "idx/en", "fox", "--rank", cwd=tmp)
        first = out.split()
        check("ranked text shows the score", code == 0 and len(first) > 2 and first[0] == "2" and
              bool(scores) and abs(float(first[1]) - scores[0]) < 1e-3, out)
        code, out, _ = run("search", "idx/en", "fox", cwd=tmp)
        check("plain search brackets", code == 0 and "[fox]" in out and "docs/a.txt" in out, out)
        check("plain search total", "2 documents, 3 occurrences" in out, out)
        code, out, _ = run("search", "idx/en", "fox", "--limit", "1", cwd=tmp)
        check("limit", out.count("occurrence") == 2 and "(1 shown)" in out, out)

        # A masked word fitting more occurrences than the mask limit: the
        # result is cut short, and the command says so.
        write(os.path.join(tmp, "many", "m.txt"), b"abc " * 1200 + b"\n")
        code, out, err = run("create", "many", "--dir", "idx", "--codepage", "cp1252", "many", cwd=tmp)
        check("create many", code == 0, err)
        code, out, err = run("search", "idx/many", "ab*", cwd=tmp)
        check("cut short is reported", code == 0 and "incomplete" in err, f"{code} {out} {err}")
        code, out, err = run("search", "idx/many", "abc", cwd=tmp)
        check("complete result says nothing", code == 0 and "incomplete" not in err, err)
        # --mask-limit raises the limit: 1200 occurrences fit a limit of 1200,
        # not one of 1199; a limit below 1000 counts as 1000.
        for limit, total, cut in (("500", 1000, True), ("1199", 1199, True), ("1200", 1200, False),
                                  ("50000", 1200, False)):
            code, out, err = run("search", "idx/many", "ab*", "--mask-limit", limit, cwd=tmp)
            check(f"--mask-limit {limit} total", code == 0 and f"1 document, {total} occurrences" in out,
                  f"{code} {out} {err}")
            check(f"--mask-limit {limit} notice", ("incomplete" in err) == cut, err)
        for bad in ("-5", "x", "12x", "", "99999999999"):
            code, _, err = run("search", "idx/many", "ab*", "--mask-limit", bad, cwd=tmp)
            check(f"--mask-limit {bad!r} refused", code == 2 and "--mask-limit" in err, f"{code} {err}")

        check_document_maps(tmp)
        check_create_replaces_only_indexes(tmp)
        check_map_commits_with_the_index(tmp)
        check_life_cycle(tmp)

        # add: a new document, and one that is indexed already.
        write(os.path.join(tmp, "more", "f.txt"), b"A fox in the river.\n")
        code, out, err = run("add", "idx/en", "more", cwd=tmp)
        check("add exit", code == 0, err)
        check("add summary", "added 1 document to" in out, out)
        check("fox after add", doc_numbers(search_json(tmp, "fox")) == [0, 2, 4], "")
        code, out, err = run("add", "idx/en", "docs/a.txt", cwd=tmp)
        check("add of an indexed file", code == 1 and "already" in err, f"{code} {err}")

        # delete by number and by path.
        code, out, err = run("delete", "idx/en", "0", "more/f.txt", cwd=tmp)
        check("delete exit", code == 0 and "deleted 2 documents" in out, f"{code} {out} {err}")
        check("fox after delete", doc_numbers(search_json(tmp, "fox")) == [2], "")
        expect_exit("delete of an unknown document", run("delete", "idx/en", "77", cwd=tmp), 1)

        # info.
        code, out, err = run("info", "idx/en", cwd=tmp)
        check("info exit", code == 0, err)
        for expected in ("code page   8 (cp1252)", "gram length 2", "word rule   0", "documents   3 (2 deleted)"):
            check("info " + expected, expected in out, out)
        size_line = [line for line in out.splitlines() if line.startswith("size")]
        check("info size", size_line and int(size_line[0].split()[1]) > 0, out)

        # failures of the engine or of files: exit 1 naming the index.
        code, _, err = run("search", "idx/none", "fox", cwd=tmp)
        check("search of a missing index", code == 1 and "none" in err, f"{code} {err}")
        code, _, err = run("search", "idx/en", '"unclosed', cwd=tmp)
        check("query syntax error", code == 1 and "idx/en" in err, f"{code} {err}")
        expect_exit("info of a missing index", run("info", "idx/none", cwd=tmp), 1)

        # Japanese documents in Shift-JIS and in UTF-8, searched with a UTF-8 query.
        text = "日本語の文章です。\n検索エンジンで日本語を探す。\n"
        for page, encoding in (("sjis", "cp932"), ("utf8", "utf-8")):
            data = text.encode(encoding)
            write(os.path.join(tmp, page, "s.txt"), data)
            code, out, err = run("create", page, "--dir", "idx", "--codepage", page, page, cwd=tmp)
            check(f"create {page}", code == 0, err)
            code, out, err = run("search", f"idx/{page}", "日本語", "--json", cwd=tmp)
            found = [json.loads(line) for line in out.splitlines()] if code == 0 else []
            check(f"{page} found", len(found) == 1 and found[0]["occurrences"] == 2, f"{code} {out} {err}")
            if found:
                for start, end in found[0]["hits"]:
                    check(f"{page} hit", data[start:end].decode(encoding) == "日本語", f"[{start},{end})")
                check(f"{page} snippet", "[日本語]" in found[0]["snippet"], found[0]["snippet"])

    if failures:
        print("\n".join(failures))
        print(f"{len(failures)} checks failed")
        return 1
    print("ndx end to end: all checks hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
