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


def json_lines(what, out):
    """The documents of search --json output, and its closing summary."""
    objects = []
    for line in out.splitlines():
        try:
            objects.append(json.loads(line))
        except json.JSONDecodeError as e:
            failures.append(f"{what}: line is not JSON ({e}): {line!r}")
    if not objects or "summary" not in objects[-1]:
        failures.append(f"{what}: no summary at the end: {out[-200:]!r}")
        return objects, {}
    return objects[:-1], objects[-1]["summary"]


def search_json(cwd, query, *extra):
    code, out, err = run("search", "idx/en", query, "--json", "--limit", "0", *extra, cwd=cwd)
    check(f"search {query} --json exit", code == 0, err)
    return json_lines(f"search {query}", out)[0]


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
    return code, [(d["docno"], d["path"]) for d in json_lines("fox paths", out)[0]]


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
    padding = [b"doc %d - 5 1700000000000000000 /gone/%s.txt\n" % (n, b"p" * (n % 97)) for n in range(len(docs), 5000)]
    readable = {
        "many lines after": b"".join(header + docs + padding),
        "out of order": b"".join(header + docs[::-1]),
    }
    # Every command that reads the whole map reports any bad line; search
    # reads only the header and the lines of the documents it shows.
    bad = [  # what, map, whether search sees the fault
        ("empty", b"", True),
        ("cut in a line", original[:-4], True),
        ("not a map", original.replace(b"ndxmap 2", b"ndxmap 3"), True),
        ("no size of a version 2 line", original.replace(b"doc 2 + ", b"doc 2 + /x ", 1), True),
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


def check_query_arguments_and_errors(tmp):
    """A query after NAME is the query whatever it starts with; a typed query
    that cannot be read names the character and the fix; the engine's own
    errors come through --raw."""
    placements = [  # arguments, documents
        (("idx/en", "-fox", "--json"), [1, 3]),
        (("--json", "idx/en", "-fox"), [1, 3]),
        (("idx/en", "--json", "-fox", "--limit", "0"), [1, 3]),
        (("idx/en", "--json", "--", "-fox"), [1, 3]),
        (("idx/en", "--json", "--rank", "--", "--fox"), None),  # the query --fox: an error at its character 2
    ]
    for args, expected in placements:
        code, out, err = run("search", *args, cwd=tmp)
        if expected is None:
            check(f"search {args}", code == 2 and "character 2" in err, f"{code} {err}")
            continue
        docs, _ = json_lines(f"search {args}", out) if code == 0 else ([], {})
        check(f"search {args}", code == 0 and doc_numbers(docs) == expected, f"{code} {out} {err}")
    errors = [  # query, character named, words of the problem
        ('warranty "license', 10, "phrase is not closed"),
        ("(fox lazy", 1, "parenthesis is not closed"),
        ("fox OR", 7, "missing at the end"),
        ("fox - lazy", 5, "minus sign excludes only what it touches"),
        ("", 1, "empty"),
    ]
    for query, column, problem in errors:
        code, out, err = run("search", "idx/en", query, cwd=tmp)
        lines = err.splitlines()
        caret = [line for line in lines if line.strip() == "^"]
        check(f"query error {query!r}", code == 2 and f"character {column}:" in err and problem in err and
              "fix:" in err and out == "", f"{code} {out} {err}")
        check(f"query error {query!r} caret", len(caret) == 1 and caret[0].index("^") == 2 + column - 1, err)
    code, _, err = run("search", "idx/en", "fox lazy", "--raw", cwd=tmp)
    check("engine syntax error with --raw", code == 1 and "idx/en" in err and "sequence" in err, f"{code} {err}")


def check_small_things(tmp):
    """The version, index paths with a trailing slash, one message for a
    missing index, the name limit, no empty index from a path that does not
    exist, and snippets over bytes that are not characters."""
    code, out, _ = run("--version", cwd=tmp)
    check("--version", code == 0 and out.startswith("ndx ") and out.strip().split()[1][0].isdigit(), out)
    code, out, err = run("search", "idx/en/", "fox", cwd=tmp)
    check("trailing slash", code == 0 and "2 documents" in out, f"{code} {out} {err}")
    missing = [("search", "idx/none", "fox"), ("info", "idx/none"), ("add", "idx/none", "docs"),
               ("delete", "idx/none", "1"), ("update", "idx/none")]
    for command in missing:
        code, _, err = run(*command, cwd=tmp)
        check(f"{command[0]} of a missing index", code == 1 and "ndx %s: no index idx/none (create" % command[0] in err,
              f"{code} {err}")
    check("a missing index gets no files", not [n for n in os.listdir(os.path.join(tmp, "idx"))
                                                 if n.startswith("none")], str(os.listdir(os.path.join(tmp, "idx"))))
    code, _, err = run("create", "idx/ghost", "no/such/path", cwd=tmp)
    check("create of a missing path", code == 1 and "nothing to index" in err, f"{code} {err}")
    check("create of a missing path leaves nothing",
          not [n for n in os.listdir(os.path.join(tmp, "idx")) if n.startswith("ghost")], "")
    code, _, err = run("create", "n" * 64, "docs", cwd=tmp)
    check("index name too long", code == 2 and "64 bytes long; the limit is 63" in err, f"{code} {err}")
    # A byte that is not UTF-8 is one replacement character; the text after
    # it stays.
    write(os.path.join(tmp, "broken", "b.txt"), b"caf\xe9 au lait\n")
    code, _, err = run("create", "idx/broken", "broken", cwd=tmp)
    check("create broken", code == 0, err)
    code, out, err = run("search", "idx/broken", "lait", "--json", cwd=tmp)
    docs, _ = json_lines("broken bytes", out)
    check("replacement character", code == 0 and [d["snippet"] for d in docs] == ["caf\ufffd au [lait]"], out)


def alpha_paths(cwd, index, query="alpha"):
    code, out, err = run("search", index, query, "--json", "--limit", "0", cwd=cwd)
    if code != 0:
        return f"exit {code}: {err}"
    return sorted(d["path"] for d in json_lines(f"{index} {query}", out)[0])


def check_what_gets_indexed(tmp):
    """Walks leave out hidden entries, what ignore files and --exclude globs
    name, and binary files (counted in the summary); each option takes its
    part back."""
    base = os.path.join(tmp, "walks")
    files = {
        "t/a.txt": b"alpha one\n", "t/.dot.txt": b"alpha dot\n", "t/.hidden/h.txt": b"alpha hidden\n",
        "t/.gitignore": b"# built files\nbuild/\n*.log\n!keep.log\n", "t/build/out.txt": b"alpha built\n",
        "t/x.log": b"alpha log\n", "t/keep.log": b"alpha keep\n", "t/sub/.ndxignore": b"/secret.txt\n",
        "t/sub/secret.txt": b"alpha secret\n", "t/sub/deeper/secret.txt": b"alpha deeper secret\n",
        "t/notes.md": b"alpha notes\n", "t/deep/z.txt": b"alpha z0\n", "t/deep/a/b/z.txt": b"alpha z2\n",
        "t/latin.txt": b"alpha caf\xe9 au lait\n", "t/bin.dat": b"alpha\0\x01\x02\n",
        "t/junk.txt": b"alpha " + b"\xff\xfe\xfa" * 50,
    }
    for name, data in files.items():
        write(os.path.join(base, name), data)
    default = ["t/a.txt", "t/deep/a/b/z.txt", "t/deep/z.txt", "t/keep.log", "t/latin.txt", "t/notes.md",
               "t/sub/deeper/secret.txt"]
    cases = [  # options, documents found by alpha
        ((), default),
        (("--hidden",), sorted(default + ["t/.dot.txt", "t/.hidden/h.txt"])),
        (("--no-ignore",), sorted(default + ["t/build/out.txt", "t/sub/secret.txt", "t/x.log"])),
        (("--exclude", "*.md", "--exclude", "deep/**/z.txt", "--exclude", "/keep.log"),
         ["t/a.txt", "t/latin.txt", "t/sub/deeper/secret.txt"]),
    ]
    for number, (options, expected) in enumerate(cases):
        code, out, err = run("create", f"w{number}", *options, "t", cwd=base)
        check(f"create {options}", code == 0 and "2 binary files left out" in out, f"{code} {out} {err}")
        check(f"walk {options}", alpha_paths(base, f"w{number}") == expected, str(alpha_paths(base, f"w{number}")))
    # A file named on the command line is taken even where a walk leaves it out.
    code, out, err = run("add", "w0", "t/x.log", "t/.dot.txt", cwd=base)
    check("add of named files", code == 0 and "added 2 documents" in out, f"{code} {out} {err}")
    # The index keeps its rules: add walks a directory as create did.
    code, out, err = run("add", "w0", "t", cwd=base)
    check("add keeps the rules", code == 0 and "added 0 documents" in out, f"{code} {out} {err}")
    code, _, err = run("create", "w9", "--exclude", "", "t", cwd=base)
    check("empty --exclude refused", code == 2 and "--exclude" in err, f"{code} {err}")


def check_update(tmp):
    """update indexes changed files again, adds new ones, deletes gone ones
    and leaves the rest; search says when a file changed since indexing."""
    base = os.path.join(tmp, "upd")
    write(os.path.join(base, "t", "a.txt"), b"alpha one\n")
    write(os.path.join(base, "t", "b.txt"), b"alpha beta\n")
    write(os.path.join(base, "t", "c.txt"), b"alpha charlie\n")
    write(os.path.join(base, "t", "sub", "s.txt"), b"alpha sub\n")
    code, out, err = run("create", "u", "t", cwd=base)
    check("create u", code == 0, err)
    write(os.path.join(base, "t", "a.txt"), b"alpha one gamma, longer now\n")
    os.remove(os.path.join(base, "t", "b.txt"))
    write(os.path.join(base, "t", "new.txt"), b"alpha delta\n")
    write(os.path.join(base, "t", "sub", "s.txt"), b"alpha sub epsilon\n")
    # Search sees the change before the update, and shows no stale hits.
    code, out, err = run("search", "u", "alpha", "--json", cwd=base)
    docs = {d["path"]: d for d in json_lines("stale", out)[0]}
    check("stale file flagged", docs.get("t/a.txt", {}).get("changed") is True and docs["t/a.txt"]["hits"] == [],
          out)
    check("unchanged file not flagged", "changed" not in docs.get("t/c.txt", {"changed": 1}), out)
    code, out, err = run("search", "u", "alpha", cwd=base)
    check("stale file said in text", "changed since it was indexed" in out, out)
    # An update limited to a path touches only the documents below it.
    code, out, err = run("update", "u", "t/sub", cwd=base)
    check("update of a path", code == 0 and "1 changed, 0 new, 0 deleted, 0 unchanged" in out, f"{code} {out} {err}")
    check("update of a path: epsilon", alpha_paths(base, "u", "epsilon") == ["t/sub/s.txt"], "")
    check("update of a path: old text of a.txt", alpha_paths(base, "u", "gamma") == [], "")
    code, out, err = run("update", "u", cwd=base)
    check("update", code == 0 and "1 changed, 1 new, 1 deleted, 2 unchanged" in out, f"{code} {out} {err}")
    for query, expected in (("gamma", ["t/a.txt"]), ("beta", []), ("delta", ["t/new.txt"]),
                            ("alpha", ["t/a.txt", "t/c.txt", "t/new.txt", "t/sub/s.txt"])):
        check(f"after update: {query}", alpha_paths(base, "u", query) == expected, str(alpha_paths(base, "u", query)))
    code, out, err = run("update", "u", cwd=base)
    check("update again", code == 0 and "0 changed, 0 new, 0 deleted, 4 unchanged" in out, f"{code} {out} {err}")
    code, out, err = run("info", "u", cwd=base)
    check("info after update", "documents   4 (3 deleted)" in out, out)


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


def check_interrupted_create_cleans_up(tmp):
    """A create killed while it builds (its work files on disk) leaves
    nothing behind once the next create ran."""
    if shutil.which("strace") is None:
        failures.append("strace is not installed: the interrupted create cannot run")
        return
    cwd = os.path.join(tmp, "killed")
    for n in range(200):
        write(os.path.join(cwd, "d", f"f{n:03}.txt"), b"word%d alpha beta %s\n" % (n, b" ".join(b"%d" % k for k in range(150))))
    p = subprocess.run(["strace", "-f", "-qq", "-o", os.devnull, "-e", "trace=rename,renameat,renameat2",
                        "-e", "inject=rename,renameat,renameat2:signal=SIGKILL:when=3",
                        NDX, "create", "i", "--pool", "8192", "d"], cwd=cwd, capture_output=True)
    left = sorted(set(os.listdir(cwd)) - {"d", "i.ndxlock", "i.ndxmap.lock"})
    check("create killed while building", p.returncode in (-9, 137) and any(n.startswith("ndx!") for n in left),
          f"exit {p.returncode}, left {left}")
    code, out, err = run("create", "i", "d", cwd=cwd)
    check("create after a killed create", code == 0 and "indexed 200 documents" in out, f"{code} {out} {err}")
    check("work files cleaned", sorted(os.listdir(cwd)) == ["d", "i", "i.ndxlock", "i.ndxmap", "i.ndxmap.lock"],
          str(os.listdir(cwd)))


def found_paths(cwd, query):
    code, out, err = run("search", "idx", query, "--json", cwd=cwd)
    if code != 0:
        return f"exit {code}: {err}"
    return sorted(d["path"] for d in json_lines(f"found {query}", out)[0])


def check_map_commits_with_the_index(tmp):
    """A crash at any step of create, add or delete leaves the index and its
    document map naming the same documents, once the next command ran."""
    if shutil.which("strace") is None:
        failures.append("strace is not installed: the crash cases of the document map cannot run")
        return
    cases = [  # what, crashed command, file whose rename the crash stops, query, paths found after, next command,
        # its exit status and what it says
        ("add, before the engine commits", ("add", "idx", "more/g.txt"), "idx.ndxmap.intent.tmp",
         "gamma", [], ("add", "idx", "more/g.txt"), 0, "added 1 document"),
        ("add, after the engine commits", ("add", "idx", "more/g.txt"), "idx.ndxmap.new",
         "gamma", ["more/g.txt"], ("add", "idx", "more/g.txt"), 0, "1 already indexed"),
        ("delete, before the engine commits", ("delete", "idx", "0"), "idx.ndxmap.intent.tmp",
         "alpha", ["docs/a.txt"], ("delete", "idx", "0"), 0, "deleted 1 document"),
        ("delete, after the engine commits", ("delete", "idx", "0"), "idx.ndxmap.new",
         "alpha", [], ("delete", "idx", "0"), 1, "no document 0"),
        ("create over an index, after the engine commits", ("create", "idx", "more"), "idx.ndxmap.new",
         "gamma", ["more/g.txt"], ("add", "idx", "more/g.txt"), 0, "1 already indexed"),
        ("create over an index, before the engine commits", ("create", "idx", "more"), "idx.ndxmap.intent.tmp",
         "alpha", ["docs/a.txt"], ("delete", "idx", "docs/a.txt"), 0, "deleted 1 document"),
    ]
    for what, crashed, source, query, after, following, following_exit, following_says in cases:
        cwd = tempfile.mkdtemp(dir=tmp)
        write(os.path.join(cwd, "docs", "a.txt"), b"alpha beta\n")
        write(os.path.join(cwd, "docs", "b.txt"), b"beta\n")
        write(os.path.join(cwd, "more", "g.txt"), b"gamma\n")
        code, out, err = run("create", "idx", "docs", cwd=cwd)
        check(f"{what}: setup", code == 0, err)
        code = killed_at_rename(cwd, source, *crashed)
        check(f"{what}: killed", code == -9 or code == 137, f"exit {code}")
        check(f"{what}: search after the crash", found_paths(cwd, query) == after, str(found_paths(cwd, query)))
        leftovers = [n for n in os.listdir(cwd) if n.startswith("idx.ndxmap.") and n != "idx.ndxmap.lock"]
        check(f"{what}: journal resolved", leftovers == [], str(leftovers))
        code, out, err = run(*following, cwd=cwd)
        check(f"{what}: {' '.join(following)}", code == following_exit and following_says in out + err,
              f"{code} {out} {err}")
        code, out, err = run("info", "idx", cwd=cwd)
        check(f"{what}: info", code == 0, err)

    # While one command changes the index, another that would change it is
    # refused at once and a search reads the last committed map.
    with open(os.path.join(cwd, "idx.ndxmap.lock"), "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        for command in (("add", "idx", "docs/b.txt"), ("delete", "idx", "1"), ("create", "idx", "docs")):
            code, out, err = run(*command, cwd=cwd)
            check(f"{command[0]} beside a writer", code == 1 and "in use" in err, f"{code} {err}")
        check("search beside a writer", found_paths(cwd, "beta") == ["docs/b.txt"], str(found_paths(cwd, "beta")))

    # A damaged intent naming a number beyond the document numbers (it once
    # wrapped around to document 0 and deleted it) changes nothing and is
    # dropped with its new map.
    damaged = tempfile.mkdtemp(dir=tmp)
    write(os.path.join(damaged, "docs", "a.txt"), b"alpha beta\n")
    code, out, err = run("create", "idx", "docs", cwd=damaged)
    check("damaged intent: setup", code == 0, err)
    shutil.copy(os.path.join(damaged, "idx.ndxmap"), os.path.join(damaged, "idx.ndxmap.new"))
    write(os.path.join(damaged, "idx.ndxmap.intent"), b"delete 4294967296\n")
    check("damaged intent: nothing deleted", found_paths(damaged, "alpha") == ["docs/a.txt"],
          str(found_paths(damaged, "alpha")))
    leftovers = [n for n in os.listdir(damaged) if n.startswith("idx.ndxmap.") and n != "idx.ndxmap.lock"]
    check("damaged intent: dropped", leftovers == [], str(leftovers))


def check_life_cycle(tmp):
    """Fuzzy searches, merge, verify and keys on an index of its own."""
    write(os.path.join(tmp, "life", "a.txt"), b"the retrieval engine works\n")
    write(os.path.join(tmp, "life", "b.txt"), b"an unrelated text about cats\n")
    write(os.path.join(tmp, "life2", "c.txt"), b"a retreival of cats\n")
    for args in (("create", "life", "--dir", "idx", "--codepage", "cp1252", "life"), ("add", "idx/life", "life2")):
        code, _, err = run(*args, cwd=tmp)
        check(" ".join(args[:2]), code == 0, err)

    def typed(*args):
        code, out, err = run("search", "idx/life", *args, "--json", cwd=tmp)
        check(f"search {args}", code == 0, err)
        found = [json.loads(line) for line in out.splitlines()] if code == 0 else []
        return sorted(d["docno"] for d in found if "docno" in d)

    def docs(query):
        return typed(query, "--raw")

    # A matching level below 100: ~N after a word, --fuzzy for every word,
    # or the engine's own %N.
    for query, extra, expected in (("retrieval", (), [0]), ("retrieval~60", (), [0, 2]),
                                   ("retrieval~60 cats", (), [2]), ("retrieval cats", ("--fuzzy", "60"), [2]),
                                   ("retrieval cats~100", ("--fuzzy", "60"), [2]), ("retrieval%60", ("--raw",), [0, 2]),
                                   ("retrieval%60 * cats", ("--raw",), [2])):
        check(f"search {query} {extra}", typed(query, *extra) == expected, str(typed(query, *extra)))
    for args in (("retrieval~0",), ("retrieval", "--fuzzy", "0"), ("retrieval%60", "--raw", "--fuzzy", "60")):
        expect_exit(f"search {args}", run("search", "idx/life", *args, cwd=tmp), 2)

    code, out, err = run("verify", "idx/life", cwd=tmp)
    check("verify", code == 0 and "verified" in out and "supplementary half: 1 live document" in out, f"{out} {err}")
    code, out, err = run("keys", "idx/life", "ret", cwd=tmp)
    check("keys with a prefix", code == 0 and out.splitlines() == ["RETRIEVAL\t1\t1"], f"{out!r} {err}")
    code, _, err = run("delete", "idx/life", "1", cwd=tmp)
    code, out, err = run("merge", "idx/life", cwd=tmp)
    check("merge", code == 0 and "merged" in out, err)
    check("merged index has one half", not os.path.exists(os.path.join(tmp, "idx", "life", "Fullsupp")), "")
    check("search after merge", docs("retrieval%60") == [0, 2] and docs("cats") == [2], "")
    code, out, err = run("keys", "idx/life", cwd=tmp)
    keys = [line.split("\t")[0] for line in out.splitlines()]
    check("keys after merge", code == 0 and "RETREIVAL" in keys and "UNRELATED" not in keys, out)

    posting = os.path.join(tmp, "idx", "life", "Fullmain", "ndx.POS", "0000")
    with open(posting, "r+b") as f:
        f.truncate(os.path.getsize(posting) - 2)
    code, out, err = run("verify", "idx/life", cwd=tmp)
    check("verify finds damage", code == 1 and "damaged" in err, f"{code} {out} {err}")


def check_blocked_life_cycle(tmp):
    """An index kept in block files: deletions and merges change it in place,
    and info names the storage of each half."""
    write(os.path.join(tmp, "blk", "a.txt"), b"red apples and pears\n")
    write(os.path.join(tmp, "blk", "b.txt"), b"red cherries\n")
    write(os.path.join(tmp, "blk", "c.txt"), b"green plums only\n")
    write(os.path.join(tmp, "blk2", "d.txt"), b"red grapes\n")

    def docs(word):
        code, out, err = run("search", "idx/blk", word, "--json", "--limit", "0", cwd=tmp)
        check(f"blocked search {word}", code == 0, err)
        return doc_numbers(json_lines(f"blocked search {word}", out)[0]) if code == 0 else None

    def storage():
        code, out, err = run("info", "idx/blk", cwd=tmp)
        check("blocked info", code == 0, err)
        return [line for line in out.splitlines() if line.startswith("storage")]

    code, _, err = run("create", "blk", "--dir", "idx", "--codepage", "cp1252", "--blocks", "blk", cwd=tmp)
    check("create --blocks", code == 0, err)
    check("info of a blocked index", storage() == ["storage     main half: block files"], str(storage()))
    check("no posting file", not os.path.exists(os.path.join(tmp, "idx", "blk", "Fullmain", "ndx.POS")), "")
    code, _, err = run("delete", "idx/blk", "2", cwd=tmp)
    check("blocked delete", code == 0, err)
    check("blocked search after delete", docs("plums") == [] and docs("red") == [0, 1], str(docs("red")))
    check("no deletion list", not os.path.exists(os.path.join(tmp, "idx", "blk", "Fulldel", "Main.DEL")), "")
    code, _, err = run("add", "idx/blk", "blk2", cwd=tmp)
    check("blocked add", code == 0, err)
    check("info of both halves", storage() == ["storage     main half: block files, supplementary half: posting file"],
          str(storage()))
    code, out, err = run("merge", "idx/blk", cwd=tmp)
    check("blocked merge", code == 0 and "merged" in out, err)
    check("info after merge", storage() == ["storage     main half: block files"], str(storage()))
    check("blocked search after merge", docs("red") == [0, 1, 3] and docs("grapes") == [3], str(docs("red")))
    code, out, err = run("keys", "idx/blk", cwd=tmp)
    keys = [line.split("\t")[0] for line in out.splitlines()]
    check("blocked keys", code == 0 and "GRAPES" in keys and "PLUMS" not in keys, out)
    code, out, err = run("verify", "idx/blk", cwd=tmp)
    check("blocked verify", code == 0 and "verified" in out, f"{out} {err}")
    code, out, err = run("info", "idx/life", cwd=tmp)
    check("info of a sequential index", "storage     main half: posting file" in out, out)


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
        for sub in ("create", "add", "update", "delete", "search", "info", "merge", "verify", "keys"):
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
        # The typed language, and the engine's own with --raw.
        cases = [("fox", [0, 2]), ("lazy", [0, 1]), ('"lazy dog"', [0]), ("brown fox", [0, 2]),
                 ("lazy dog", [0]), ("brown AND fox", [0, 2]), ("fox OR river", [0, 1, 2]),
                 ("brown -fox", []), ("lazy -dog", [1]), ("-fox", [1, 3]), ('-"lazy dog" lazy', [1]),
                 ("lazy -(dog OR river)", []), ("(fox OR river) lazy", [0, 1]), ("missing", []),
                 ("f?x", [0, 2]), ("bro*", [0, 2]), ("bro* -tales", [0]), ("  fox  ", [0, 2]),
                 ("*own", [0, 2]), ("laz?", [0, 1]), ("?azy", [0, 1])]
        raw_cases = [("brown * fox", [0, 2]), ("fox + river", [0, 1, 2]), ("brown - fox", []),
                     ("jumping%STEM", [0]), ("tail%STEM", [2])]
        for query, expected in cases:
            found = search_json(tmp, query)
            check(f"search {query}", doc_numbers(found) == expected, f"{doc_numbers(found)} != {expected}")
        for query, expected in raw_cases:
            found = search_json(tmp, query, "--raw")
            check(f"search --raw {query}", doc_numbers(found) == expected, f"{doc_numbers(found)} != {expected}")
        check_query_arguments_and_errors(tmp)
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
        # A ranked search counts every matching document, not only those shown.
        code, out, _ = run("search", "idx/en", "fox", "--rank", "--limit", "1", cwd=tmp)
        check("ranked total", code == 0 and "2 documents, 3 occurrences (1 shown)" in out, out)
        code, out, _ = run("search", "idx/en", "fox", "--rank", "--limit", "1", "--json", cwd=tmp)
        docs, summary = json_lines("ranked --json", out)
        check("ranked --json summary", code == 0 and [d["docno"] for d in docs] == [2] and
              summary == {"documents": 2, "occurrences": 3, "shown": 1, "cut": False, "cut_by": None,
                          "query": "fox"}, out)
        check_small_things(tmp)
        check_what_gets_indexed(tmp)
        check_update(tmp)

        # A masked word fitting more occurrences than the mask limit: the
        # result is cut short, and the command says so, says how to raise the
        # limit and exits with status 3. The default limit fits 1200.
        write(os.path.join(tmp, "many", "m.txt"), b"abc " * 1200 + b"\n")
        code, out, err = run("create", "many", "--dir", "idx", "--codepage", "cp1252", "many", cwd=tmp)
        check("create many", code == 0, err)
        for query in ("ab*", "abc"):
            code, out, err = run("search", "idx/many", query, cwd=tmp)
            check(f"{query}: complete result says nothing", code == 0 and "incomplete" not in err and
                  "1 document, 1200 occurrences" in out, f"{code} {out} {err}")
        # Text output maps only the records its snippet can show; its snippet
        # is the one --json shows after mapping every record.
        for query, shown in (("abc", 40), ('"abc abc abc"', 1)):
            code, out, _ = run("search", "idx/many", query, cwd=tmp)
            lines = out.splitlines()
            text_snippet = lines[1].strip() if code == 0 and len(lines) > 1 else None
            code, out, _ = run("search", "idx/many", query, "--json", cwd=tmp)
            json_snippet = json.loads(out.splitlines()[0])["snippet"] if code == 0 and out else ""
            check(f"{query} snippet without --json", text_snippet == json_snippet and json_snippet.count("[") >= shown,
                  f"{text_snippet!r} != {json_snippet!r}")
            check(f"{query} snippet marks nothing empty", "[]" not in json_snippet, json_snippet)
        # --mask-limit sets the limit: 1200 occurrences fit a limit of 1200,
        # not one of 1199; a limit below 1000 counts as 1000.
        for limit, total, cut in (("500", 1000, True), ("1199", 1199, True), ("1200", 1200, False),
                                  ("50000", 1200, False)):
            code, out, err = run("search", "idx/many", "ab*", "--mask-limit", limit, cwd=tmp)
            check(f"--mask-limit {limit} total", code == (3 if cut else 0) and
                  f"1 document, {total} occurrences" in out, f"{code} {out} {err}")
            check(f"--mask-limit {limit} notice", ("incomplete" in err and "--mask-limit" in err) == cut, err)
            code, out, err = run("search", "idx/many", "ab*", "--mask-limit", limit, "--json", cwd=tmp)
            docs, summary = json_lines(f"--mask-limit {limit} --json", out)
            expected = {"documents": 1, "occurrences": total, "shown": 1, "cut": cut,
                        "cut_by": "mask-limit" if cut else None, "query": "ab*"}
            check(f"--mask-limit {limit} summary", code == (3 if cut else 0) and summary == expected and
                  len(docs) == 1, f"{code} {summary}")
        for bad in ("-5", "x", "12x", "", "99999999999"):
            code, _, err = run("search", "idx/many", "ab*", "--mask-limit", bad, cwd=tmp)
            check(f"--mask-limit {bad!r} refused", code == 2 and "--mask-limit" in err, f"{code} {err}")

        check_document_maps(tmp)
        check_create_replaces_only_indexes(tmp)
        check_map_commits_with_the_index(tmp)
        check_interrupted_create_cleans_up(tmp)
        check_life_cycle(tmp)
        check_blocked_life_cycle(tmp)

        # add: a new document, and one that is indexed already.
        write(os.path.join(tmp, "more", "f.txt"), b"A fox in the river.\n")
        code, out, err = run("add", "idx/en", "more", cwd=tmp)
        check("add exit", code == 0, err)
        check("add summary", "added 1 document to" in out, out)
        check("fox after add", doc_numbers(search_json(tmp, "fox")) == [0, 2, 4], "")
        # Files indexed already are counted once in the summary.
        code, out, err = run("add", "idx/en", "docs/a.txt", "docs/b.txt", "docs/sub/c.txt", cwd=tmp)
        check("add of indexed files", code == 0 and "added 0 documents" in out and "3 already indexed" in out and
              err == "", f"{code} {out} {err}")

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
        code, _, err = run("search", "idx/en", '"unclosed', "--raw", cwd=tmp)
        check("engine query syntax error", code == 1 and "idx/en" in err, f"{code} {err}")
        expect_exit("info of a missing index", run("info", "idx/none", cwd=tmp), 1)

        # Japanese documents in Shift-JIS and in UTF-8, searched with a UTF-8 query.
        text = "日本語の文章です。\n検索エンジンで日本語を探す。\n"
        for page, encoding in (("sjis", "cp932"), ("utf8", "utf-8")):
            data = text.encode(encoding)
            write(os.path.join(tmp, page, "s.txt"), data)
            code, out, err = run("create", page, "--dir", "idx", "--codepage", page, page, cwd=tmp)
            check(f"create {page}", code == 0, err)
            code, out, err = run("search", f"idx/{page}", "日本語", "--json", cwd=tmp)
            found = json_lines(f"{page} search", out)[0] if code == 0 else []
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
