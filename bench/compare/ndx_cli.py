#!/usr/bin/env python3
"""Measures the `ndx` command the way the peer drivers measure themselves.

    ndx_cli.py build NDX INDEXDIR CODEPAGE DOCDIR [create options...]
        -> BUILD <sec> <maxrss_kb> <docs> <bytes> -1
    ndx_cli.py query NDX INDEXDIR QUERIES REPS
        -> Q <class> <count> <mean_usec> per query line, then QRSS <kb>

build runs `ndx create bench --dir INDEXDIR --codepage CODEPAGE DOCDIR` once;
the time is the wall time of that process, the peak RSS its ru_maxrss.
query runs `ndx search bench QUERY --dir INDEXDIR --limit 10` per query
line: once to warm up, then REPS times, each a new process (so the figure
includes starting the process, opening the index and printing the snippets
of the first 10 documents). QUERIES holds class<TAB>query<TAB>expected
lines, the query in our query language and in UTF-8 (`ndx` converts it to
the index's code page); the count is the document total of the summary line
"N documents, M occurrences".
With NDX_PEER_CLOCK=cpu the times are the CPU time (user + system) of the
`ndx` processes instead of wall time.
"""
import os
import re
import resource
import subprocess
import sys
import time


CPU_CLOCK = os.environ.get('NDX_PEER_CLOCK') == 'cpu'


def clock():
    if CPU_CLOCK:
        r = resource.getrusage(resource.RUSAGE_CHILDREN)
        return r.ru_utime + r.ru_stime
    return time.perf_counter()


def run(cmd, report=True):
    """Runs cmd; returns (seconds, stdout bytes), stdout None on failure."""
    t0 = clock()
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    t = clock() - t0
    if p.returncode != 0:
        if report:
                sys.stderr.write('%s: exit %d: %s\n' % (cmd[:4], p.returncode, p.stderr.decode(errors='replace')))
        return t, None
    return t, p.stdout


def build(ndx, indexdir, codepage, docdir, extra):
    docs = sorted(f for f in os.listdir(docdir) if f.endswith('.txt'))
    size = sum(os.path.getsize(os.path.join(docdir, f)) for f in docs)
    t, out = run([ndx, 'create', 'bench', '--dir', indexdir, '--codepage', codepage] + extra + [docdir])
    if out is None:
        sys.exit(1)
    rss = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    print('BUILD\t%.3f\t%d\t%d\t%d\t-1' % (t, rss, len(docs), size))


SUMMARY = re.compile(rb'^(\d+) documents?, \d+ occurrences?')


def count_of(out):
    """The document total of the summary line that ends `ndx search` output."""
    for line in reversed(out.splitlines()):
        m = SUMMARY.match(line)
        if m:
            return int(m.group(1))
    raise ValueError('no summary line in ndx output: %r' % out[-200:])


def query(ndx, indexdir, queries, reps):
    for line in open(queries, 'rb'):
        fields = line.rstrip(b'\n').split(b'\t')
        if len(fields) < 2:
            continue
        cls, q = fields[0].decode(), os.fsdecode(fields[1])
        cmd = [ndx, 'search', 'bench', q, '--dir', indexdir, '--limit', '10']
        _, out = run(cmd)                                     # warm-up
        total, count = 0.0, -1
        for _ in range(reps):
            t, out = run(cmd, report=False)
            total += t
        if out is not None:
            count = count_of(out)
        print('Q\t%s\t%d\t%.1f' % (cls, count, total * 1e6 / reps), flush=True)
    print('QRSS\t%d' % resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)


def main():
    a = sys.argv[1:]
    if len(a) >= 5 and a[0] == 'build':
        build(a[1], a[2], a[3], a[4], a[5:])
    elif len(a) == 5 and a[0] == 'query':
        query(a[1], a[2], a[3], int(a[4]))
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main()
