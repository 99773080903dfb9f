#!/usr/bin/env python3
"""End-to-end test of the ndx thesaurus commands and of search --thesaurus:
runs the built program in a temporary directory and checks output and exit
codes.

Usage: thesaurus_cli_test.py PATH_TO_NDX
"""
import json
import os
import subprocess
import sys
import tempfile

NDX = sys.argv[1]
failures = []

DEFINITION = """* test thesaurus
:WORDS:SYNONYM
  sea
  ocean  :90
:WORDS
  .LOWER_THAN  water
  sea
  river
"""

DOCUMENTS = {
    "a.txt": "the sea is calm",
    "b.txt": "across the ocean",
    "c.txt": "a river runs by",
    "d.txt": "clear water here",
    "e.txt": "nothing else",
}


def run(*args, cwd):
    p = subprocess.run([NDX, *args], cwd=cwd, capture_output=True)
    return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")


def check(what, condition, detail=""):
    if not condition:
        failures.append(f"{what}: {detail}")


def found(cwd, query, *extra):
    code, out, err = run("search", "idx/docs", query, "--json", "--limit", "0", *extra, cwd=cwd)
    check(f"search {query} {extra}", code == 0, err)
    if code != 0:
        return []
    documents = [json.loads(line) for line in out.splitlines()]
    return sorted(os.path.basename(d["path"]) for d in documents if "docno" in d)


def main():
    with tempfile.TemporaryDirectory() as tmp:
        os.makedirs(os.path.join(tmp, "docs"))
        os.makedirs(os.path.join(tmp, "idx"))
        for name, text in DOCUMENTS.items():
            with open(os.path.join(tmp, "docs", name), "w") as f:
                f.write(text + "\n")
        with open(os.path.join(tmp, "t.def"), "w") as f:
            f.write(DEFINITION)
        code, _, err = run("create", "docs", "--dir", "idx", "docs", cwd=tmp)
        check("create", code == 0, err)

        code, out, err = run("thesaurus", "compile", "idx/nat", "t.def", cwd=tmp)
        check("compile", code == 0 and "4 words in 2 groups" in out, f"{code} {out} {err}")

        code, out, err = run("thesaurus", "lookup", "idx/nat", "Water", "--depth", "2", cwd=tmp)
        lines = out.splitlines()
        check("lookup exit", code == 0, err)
        check("lookup breadth first", [line.split()[:2] for line in lines] ==
              [["narrower", "RIVER"], ["narrower", "SEA"], ["synonym", "OCEAN"]], out)
        check("lookup via", "via SEA" in lines[-1] if lines else False, out)

        code, out, err = run("thesaurus", "dump", "idx/nat", cwd=tmp)
        check("dump", code == 0 and out.startswith(":WORDS:SYNONYM\n  OCEAN  :90\n  SEA\n"), f"{code} {out} {err}")

        check("plain search", found(tmp, "water") == ["d.txt"])
        check("expanded search", found(tmp, "water", "--thesaurus", "idx/nat") == ["a.txt", "c.txt", "d.txt"],
              str(found(tmp, "water", "--thesaurus", "idx/nat")))
        check("expanded synonym", found(tmp, "sea", "--thesaurus", "idx/nat") == ["a.txt", "b.txt"])

        code, _, err = run("thesaurus", "lookup", "idx/nat", "boat", cwd=tmp)
        check("word not found", code == 1 and "The word was not found." in err, f"{code} {err}")
        code, _, err = run("thesaurus", "lookup", "idx/none", "sea", cwd=tmp)
        check("no thesaurus", code == 1 and "Dictionary does not exist." in err, f"{code} {err}")
        code, _, err = run("search", "idx/docs", "sea", "--thesaurus", "idx/none", cwd=tmp)
        check("search with no thesaurus", code == 1 and "Dictionary does not exist." in err, f"{code} {err}")
        code, _, err = run("thesaurus", "compile", "idx/toolongname", "t.def", cwd=tmp)
        check("long name", code == 2, f"{code} {err}")
        with open(os.path.join(tmp, "bad.def"), "w") as f:
            f.write(":WORDS\n  sea :200\n  .LOWER_THAN water\n")
        code, _, err = run("thesaurus", "compile", "idx/nat", "bad.def", cwd=tmp)
        check("input error", code == 1 and "Strength is out of range" in err and "line 2" in err, f"{code} {err}")
        check("kept after an input error", found(tmp, "sea", "--thesaurus", "idx/nat") == ["a.txt", "b.txt"])

    if failures:
        print("\n".join(failures))
        print(f"{len(failures)} checks failed")
        return 1
    print("ndx thesaurus end to end: all checks hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
