#!/usr/bin/env python3
"""Measures the `ndx` command the way the peer drivers measure themselves.

    ndx_cli.py build NDX INDEXDIR CODEPAGE DOCDIR [create options...]
        -> BUILD <sec> <maxrss_kb> <docs> <bytes> -1
    ndx_cli.py query NDX INDEXDIR QUERIES REPS
        -> Q <class> <count> <mean_usec> per query line, then QRSS <kb>

build runs `ndx create bench --dir INDEXDIR --codepage CODEPAGE DOCDIR` once;
the time is the wall time of that process, the peak RSS its ru_maxrss.
query runs `ndx search bench QUERY --limit 10 --json --count` per query
line: once to warm up, then REPS times, each a new process (so the figure
includes starting the process and opening the index). QUERIES holds
class<TAB>query<TAB>expected lines, the query in our query language and in
the index's encoding; the count is the total `ndx` reports.
With NDX_PEER_CLOCK=cpu the times are the CPU time (user + system) of the
`ndx` processes instead of wall time.
"""
import os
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


def run(cmd):
    """Runs cmd; returns (seconds, stdout bytes), stdout None on failure."""
    t0 = clock()
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    t = clock() - t0
    if p.returncode != 0:
        sys.stderr.write('%s: exit %d: %s\n' % (cmd[:3], p.returncode, p.stderr.decode(errors='replace')))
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


def count_of(out):
    """The total of matching documents in `ndx search --json --count` output."""
    import json
    for line in out.decode('utf-8', errors='replace').splitlines():
        line = line.strip()
        if line.startswith('{'):
            obj = json.loads(line)
            for key in ('total', 'count', 'documents', 'matches'):
                if key in obj and not isinstance(obj[key], list):
                    return int(obj[key])
    raise ValueError('no count in ndx output: %r' % out[:200])


def query(ndx, indexdir, queries, reps):
    for line in open(queries, 'rb'):
        fields = line.rstrip(b'\n').split(b'\t')
        if len(fields) < 2:
            continue
        cls, q = fields[0].decode(), os.fsdecode(fields[1])
        cmd = [ndx, 'search', 'bench', q, '--dir', indexdir, '--limit', '10', '--json', '--count']
        _, out = run(cmd)                                     # warm-up
        total, count = 0.0, -1
        for _ in range(reps):
            t, out = run(cmd)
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
