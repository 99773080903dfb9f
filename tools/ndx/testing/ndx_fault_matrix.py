#!/usr/bin/env python3
"""The crash and fault matrix of the ndx commands that write: create (new
and over an index), add (with flushes of a small pool), update (a changed,
a new and a vanished file) and delete, each with its document map.

Every command runs once under the fault shim (fault_shim.c) to count its
file-changing steps, then once per chosen step with a kill and once with a
failed call at that step. After each run:
  - the index is whole: `ndx verify` passes, and its keys with their
    counts, the documents a search finds and the document map equal
    exactly those before the command (old) or after a clean run (new);
  - exit status 0 comes only with the new state; a failure that the
    process lived through says why on stderr;
  - running the same command again leads to the new state (exit 0, or for
    a delete already made, "no document"); the next searches work;
  - update alone may also leave the state between its two commits (see
    COMMANDS);
  - no work file is left: the files are those a clean run leaves.
Besides, a search on a disk where every write fails still answers after
an add killed between the engine's commit and the map's.

Usage: ndx_fault_matrix.py PATH_TO_NDX PATH_TO_SHIM [small|large [COMMAND...]]
(COMMAND: a name of the table COMMANDS, such as add, to run only those)
The small matrix (ctest) takes a few steps spread over each command and a
few of its last ones, where the engine and the map commit; the large one
takes every step, on a larger fixture. Prints the steps and runs covered.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

NDX, SHIM = sys.argv[1], sys.argv[2]
SIZE = sys.argv[3] if len(sys.argv) > 3 else "small"
ONLY = sys.argv[4:]  # names of the commands to run (default: all)
QUERY = "alpha"  # every document holds it: the search lists each live document with its path
failures = []


def run(cwd, *args, env=None):
    p = subprocess.run([NDX, *args], cwd=cwd, capture_output=True, env=env, timeout=120)
    return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")


def run_shimmed(cwd, args, mode, step=0):
    """Runs ndx under the shim; returns (exit, stdout, stderr, report lines)."""
    report = os.path.join(cwd, "..", "fault.report")
    if os.path.exists(report):
        os.unlink(report)
    env = dict(os.environ, LD_PRELOAD=SHIM, NDX_FAULT_MODE=mode, NDX_FAULT_STEP=str(step),
               NDX_FAULT_REPORT=report)
    code, out, err = run(cwd, *args, env=env)
    lines = []
    if os.path.exists(report):
        with open(report) as f:
            lines = f.read().split("\n")
    return code, out, err, [line for line in lines if line]


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def words(n, seed):
    """Text with the query words and enough distinct keys to fill a small pool."""
    return " ".join(f"w{seed}x{k}" for k in range(n)) + f" alpha{' beta' * (seed % 3)} gamma{seed % 5}\n"


def searched_and_mapped(cwd):
    """The documents a search finds and the document map; the search
    finishes a change a crash left."""
    code, out, err = run(cwd, "search", "idx", QUERY, "--json", "--limit", "0")
    try:
        with open(os.path.join(cwd, "idx.ndxmap")) as f:
            mapped = f.read()
    except OSError as e:
        mapped = str(e)
    return ((code, out if code == 0 else err.strip()), mapped)


def state(cwd):
    """What a reader sees of index idx: the documents a search finds, the
    document map, verify's verdict and the keys with their counts."""
    if not os.path.isdir(os.path.join(cwd, "idx")) and not os.path.exists(os.path.join(cwd, "idx.ndxmap")):
        return ("no index",)
    found, mapped = searched_and_mapped(cwd)
    code, out, err = run(cwd, "verify", "idx")
    verified = code == 0 or err.strip()
    code, keys, err = run(cwd, "keys", "idx")
    return (verified, code, keys, found, mapped)


def listing(cwd):
    """The files of the index and beside it (the documents left out). The
    pieces of a stream directory are left out too: a write that failed
    may end a piece early, so the same contents can take more pieces."""
    names = []
    for top, dirs, files in os.walk(cwd):
        rel = os.path.relpath(top, cwd)
        if rel.split(os.sep)[0] in ("docs", "more"):
            continue
        names += [os.path.normpath(os.path.join(rel, n)) for n in files + dirs
                  if not re.fullmatch("[0-9a-f]{4}", n)]
    return sorted(names)


# ---- the commands and their fixtures ----------------------------------------

def make_docs(cwd, count, size, seed=0):
    for n in range(count):
        write(os.path.join(cwd, "docs", f"d{n:02}.txt"), words(size, seed + n))


def setup_none(cwd, scale):
    make_docs(cwd, 4 * scale, 40)


def setup_index(cwd, scale):
    make_docs(cwd, 4 * scale, 40)
    code, out, err = run(cwd, "create", "idx", "--pool", "8192", "docs")
    check("setup create", code == 0, err)


def setup_update(cwd, scale):
    setup_index(cwd, scale)
    write(os.path.join(cwd, "docs", "d01.txt"), words(60, 100))  # changed: other size
    write(os.path.join(cwd, "docs", "new.txt"), words(30, 101))
    os.unlink(os.path.join(cwd, "docs", "d02.txt"))


def setup_add(cwd, scale):
    setup_index(cwd, scale)
    for n in range(6 * scale):
        write(os.path.join(cwd, "more", f"m{n:02}.txt"), words(500, 200 + n))  # the pool flushes and merges


# name, fixture, command, whether a repeat after the change says "no
# document", and the command that makes the one state allowed besides the
# old and the new: update commits its deletions and its additions one after
# the other, so a fault between the two leaves the changed and vanished
# files deleted and nothing added (the index and its map alike), which the
# repeated update completes.
COMMANDS = [
    ("create", setup_none, ("create", "idx", "--pool", "8192", "docs"), False, None),
    ("create over an index", setup_index, ("create", "idx", "--pool", "8192", "docs/d00.txt", "docs/d03.txt"),
     False, None),
    ("add", setup_add, ("add", "idx", "--pool", "8192", "more"), False, None),
    ("update", setup_update, ("update", "idx", "--pool", "8192"), False, ("delete", "idx", "1", "2")),
    ("delete", setup_index, ("delete", "idx", "1", "3", "docs/d00.txt"), True, None),
]


def check(what, condition, detail=""):
    """Records and prints a failed check at once (the large matrix runs long)."""
    if not condition:
        failures.append(what)
        print(f"FAIL {what}: {detail}"[:1500], flush=True)
    return condition


def restore(cwd, snapshot):
    for name in os.listdir(cwd):
        if name not in ("docs", "more"):
            path = os.path.join(cwd, name)
            shutil.rmtree(path) if os.path.isdir(path) and not os.path.islink(path) else os.unlink(path)
    for name in os.listdir(snapshot):
        source = os.path.join(snapshot, name)
        (shutil.copytree if os.path.isdir(source) else shutil.copy2)(source, os.path.join(cwd, name))


def chosen_steps(total, mode):
    """Every step in the large matrix. The small one takes three steps spread
    over the command (the two modes offset from each other) and three of
    the last ten, where the engine and then the map commit."""
    if SIZE == "large":
        return list(range(1, total + 1))
    stride = max(1, total // 3)
    first = 1 if mode == "kill" else 1 + stride // 2
    last = max(1, total - (8 if mode == "kill" else 9))
    return sorted(set(range(first, total + 1, stride)) | set(range(last, total + 1, 3)))


def one_fault(name, cwd, snapshot, args, repeat_refused, old, new, between, clean_files, mode, step):
    searched_and_mapped_new = new[3:]
    restore(cwd, snapshot)
    code, out, err, report = run_shimmed(cwd, args, mode, step)
    where = f"{name}, {mode} at step {step} ({' '.join(r for r in report if r.startswith('fault')) or 'no fault'})"
    if not check(f"{where}: fault injected", any(r.startswith("fault") for r in report), str(report)):
        return
    if mode == "kill":
        check(f"{where}: killed", code == -9, f"exit {code}")
    after = state(cwd)
    is_old, is_new = after == old, after == new
    check(f"{where}: old or new state", is_old or is_new or after == between,
          f"exit {code}, stderr {err.strip()!r}, state {after!r}")
    if code == 0:
        check(f"{where}: success comes with the new state", is_new, f"old state: {is_old}")
    elif mode == "fail":
        check(f"{where}: the failure says why", err.startswith("ndx "), f"exit {code}, stderr {err!r}")
    code, out, err = run(cwd, *args)
    if repeat_refused and is_new:
        check(f"{where}: repeat refused", code == 1 and "no document" in err, f"exit {code}, {err.strip()}")
    else:
        check(f"{where}: repeat succeeds", code == 0, f"exit {code}, {err.strip()}")
    check(f"{where}: searches and map after the repeat", searched_and_mapped(cwd) == searched_and_mapped_new, "")
    check(f"{where}: no work file left", listing(cwd) == clean_files,
          f"{sorted(set(listing(cwd)) ^ set(clean_files))}")


def state_made_by(cwd, snapshot, args):
    """The state a clean run of args makes from the snapshot."""
    restore(cwd, snapshot)
    code, out, err = run(cwd, *args)
    check(f"{' '.join(args)}: clean run", code == 0, err)
    return state(cwd)


def matrix(tmp, name, setup, args, repeat_refused, between_args, scale):
    base = tempfile.mkdtemp(dir=tmp)
    cwd = os.path.join(base, "w")
    snapshot = os.path.join(base, "snapshot")
    os.makedirs(cwd)
    setup(cwd, scale)
    os.makedirs(snapshot)
    for entry in os.listdir(cwd):
        if entry not in ("docs", "more"):
            source = os.path.join(cwd, entry)
            (shutil.copytree if os.path.isdir(source) else shutil.copy2)(source, os.path.join(snapshot, entry))
    old = state(cwd)
    between = state_made_by(cwd, snapshot, between_args) if between_args else None
    restore(cwd, snapshot)
    code, out, err, report = run_shimmed(cwd, args, "count")
    if not check(f"{name}: clean run", code == 0 and report and report[-1].startswith("steps "), f"{err} {report}"):
        return 0, 0, 0
    total = int(report[-1].split()[1])
    check(f"{name}: the shim counts the command's steps", total > 0, "no step counted")
    new, clean_files = state(cwd), listing(cwd)
    check(f"{name}: the command changes the index", new != old, "")
    runs = 0
    steps = set()
    for mode in ("kill", "fail"):
        for step in chosen_steps(total, mode):
            one_fault(name, cwd, snapshot, args, repeat_refused, old, new, between, clean_files, mode, step)
            runs += 1
            steps.add(step)
    print(f"{name}: {len(steps)} of {total} steps covered, {runs} runs", flush=True)
    shutil.rmtree(base)
    return len(steps), total, runs


def check_reading_on_a_failing_disk(tmp):
    """An add killed after the engine's commit, before the map's, leaves a
    change that only a writer can finish. On a disk where every write fails
    a search still answers, from the last committed map, and says so; once
    the disk works again, the next search finishes the change."""
    cwd = os.path.join(tempfile.mkdtemp(dir=tmp), "w")
    os.makedirs(cwd)
    setup_add(cwd, 1)
    args = ("add", "idx", "--pool", "8192", "more")
    snapshot = os.path.join(cwd, "..", "snapshot")
    shutil.copytree(os.path.join(cwd, "idx"), os.path.join(snapshot, "idx"))
    shutil.copy2(os.path.join(cwd, "idx.ndxmap"), snapshot)
    code, out, err, report = run_shimmed(cwd, args, "count")
    total = int(report[-1].split()[1])
    new = searched_and_mapped(cwd)
    restore(cwd, snapshot)
    # The last four steps put the new map in place: rename, flush, unlink
    # of the intent, flush.
    code, out, err, report = run_shimmed(cwd, args, "kill", total - 3)
    check("add killed at the map's rename", code == -9 and os.path.exists(os.path.join(cwd, "idx.ndxmap.intent")),
          f"exit {code}, {sorted(os.listdir(cwd))}")
    # From step 1 on, taking the map's lock fails; from step 2 on, what the
    # engine writes to finish its switch.
    for first_failing in (1, 2):
        code, out, err, report = run_shimmed(cwd, ("search", "idx", QUERY, "--json", "--limit", "0"), "fail-from",
                                             first_failing)
        check(f"search on a disk failing from step {first_failing}",
              code == 0 and "last committed document map" in err and '"docno":9' in out,
              f"exit {code}, {err.strip()}, {out[-300:]!r}")
    check("search once the disk works", searched_and_mapped(cwd) == new, "")


def main():
    scale = 2 if SIZE == "large" else 1
    sums = [0, 0, 0]
    with tempfile.TemporaryDirectory() as tmp:
        for name, setup, args, repeat_refused, between_args in COMMANDS:
            if ONLY and name not in ONLY:
                continue
            counts = matrix(tmp, name, setup, args, repeat_refused, between_args, scale)
            sums = [a + b for a, b in zip(sums, counts)]
        if not ONLY:
            check_reading_on_a_failing_disk(tmp)
    print(f"total: {sums[0]} of {sums[1]} steps covered, {sums[2]} runs with a kill or a failed call")
    if failures:
        print(f"{len(failures)} checks failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
