#!/usr/bin/env python3
"""Storage, life-cycle and fuzzy benchmarks on the en-large corpus.

    storage_bench.py BUILD_DIR CORPUS_DIR WORK_DIR [--runs N] [--reps N]
                     [--tables search,update,merge,verify,fuzzy]
                     [--peers DIR] [--name CORPUS] [--level P] [--distance D]
                     [--baseline BUILD_DIR]

BUILD_DIR is a build of this project with the benchmarks (bin/ndx,
bin/ndx_peer, lib/libndx4base.so); CORPUS_DIR the output of the shared
corpus maker (make-corpora.sh); WORK_DIR takes the indexes and, per table,
TABLE.md (the Markdown table) and TABLE.tsv (every timed run).

Every table compares two commands, A and B, run in turn on a warm page
cache: A B, then B A, and so on for --runs rounds (default 5), so that a
drift of the machine's speed falls on both. Each timed command is a whole
process; its CPU time (user + system of the process and its children) and
wall time are taken, the ratio A/B is formed per round, and the table shows
the median with (min-max) over the rounds. Untimed preparation (copying an
index before an update) happens outside the timed command.

With --baseline BUILD_DIR (a build of an earlier commit), the search and
update tables also time that build's block-storage side (the same index
files; its own `ndx create` for its rebuild) in the same rounds, so that
before and after come from one run.

Tables:
  search  en-large in sequential and in block storage (`ndx create` without
          and with --blocks), every query class of bench/compare run by
          ndx_peer (one kept search handle, exact counts, the records of the
          first 10 documents): class means of per-query microseconds, by
          the CPU clock and by the wall clock; ratio block / sequential.
          The two indexes are first checked to give the same results.
  update  block storage: 99 % of en-large built, then the last 1 % added
          (`ndx add`) and 1 % deleted in place (`ndx delete`), against a
          full block-storage build of en-large; the same update on a
          sequential index is measured alongside as a reference.
  merge   90 % built, the last 10 % added as the supplementary half, then
          `ndx merge`, against a full build of en-large, for a sequential and
          a block-storage main half; the merged index is checked to give the
          same results as the full build.
  verify  `ndx verify` against `cat` of the index's files into /dev/null,
          for both storage forms. When the index does not verify, that is
          reported and the corpus with a last line "end" added to the
          documents that end in ? or ! is timed instead (such documents make
          `ndx verify` report 16/444, see bench/RESULTS.md).
  fuzzy   one misspelled word per query (a letter of a corpus word dropped)
          searched with our matching level (word~LEVEL, through ndx_peer),
          against Groonga's fuzzy_search() (edit distance) over the same
          documents, built by the shared Groonga peer (--peers DIR: the
          shared benchmark directory with peers/groonga_peer.c).
"""
import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CODEPAGE = '7'  # en-large is ASCII; ISO-8859-1 as in bench/compare


class Bench:
    def __init__(self, args):
        self.build = os.path.abspath(args.build)
        self.ndx = os.path.join(self.build, 'bin', 'ndx')
        self.peer = os.path.join(self.build, 'bin', 'ndx_peer')
        self.corpus = os.path.join(os.path.abspath(args.corpus), args.name)
        self.docs = os.path.join(self.corpus, 'docs')
        self.work = os.path.abspath(args.work)
        self.runs = args.runs
        self.reps = args.reps
        self.peers = args.peers
        self.baseline = None
        if args.baseline:
            base = os.path.abspath(args.baseline)
            self.baseline = {'ndx': os.path.join(base, 'bin', 'ndx'), 'peer': os.path.join(base, 'bin', 'ndx_peer'),
                             'env': dict(os.environ, LD_LIBRARY_PATH=os.path.join(base, 'lib'))}
        self.env = dict(os.environ)
        lib = os.path.join(self.build, 'lib')
        self.env['LD_LIBRARY_PATH'] = lib + (':' + self.env['LD_LIBRARY_PATH'] if 'LD_LIBRARY_PATH' in self.env else '')
        os.makedirs(self.work, exist_ok=True)
        self.files = sorted(f for f in os.listdir(self.docs) if f.endswith('.txt'))

    # ----- running and timing -------------------------------------------------

    def run(self, cmd, out=subprocess.DEVNULL, env=None):
        """Runs cmd to completion; returns (cpu seconds, wall seconds)."""
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        t0 = time.perf_counter()
        p = subprocess.run(cmd, stdout=out, stderr=subprocess.PIPE, env=env or self.env)
        wall = time.perf_counter() - t0
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        if p.returncode != 0:
            sys.exit('%s: exit %d: %s' % (' '.join(cmd[:4]), p.returncode, p.stderr.decode(errors='replace')))
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        return cpu, wall

    def output(self, cmd, env=None):
        p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env or self.env)
        if p.returncode != 0:
            sys.exit('%s: exit %d: %s' % (' '.join(cmd[:4]), p.returncode, p.stderr.decode(errors='replace')))
        return p.stdout.decode(errors='replace')

    def interleave(self, *fs):
        """Runs the callables in turn, in their order in one round and in the
        reverse order in the next, for self.runs rounds; each returns a dict
        of figures. Returns one list per callable."""
        results = [[] for _ in fs]
        for i in range(self.runs):
            order = list(range(len(fs))) if i % 2 == 0 else list(reversed(range(len(fs))))
            for k in order:
                results[k].append(fs[k]())
        return results

    # ----- documents and indexes ----------------------------------------------

    def split(self, name, percent):
        """Hard links of the corpus documents: NAME-base holds the first
        (100 - percent) %, NAME-add the rest. Returns the two directories."""
        base = os.path.join(self.work, 'docs', '%s-base' % name)
        add = os.path.join(self.work, 'docs', '%s-add' % name)
        cut = len(self.files) - len(self.files) * percent // 100
        for d, part in ((base, self.files[:cut]), (add, self.files[cut:])):
            if os.path.isdir(d) and len(os.listdir(d)) == len(part):
                continue
            shutil.rmtree(d, ignore_errors=True)
            os.makedirs(d)
            for f in part:
                os.link(os.path.join(self.docs, f), os.path.join(d, f))
        return base, add

    def create_cmd(self, dirname, blocks, *paths, ndx=None):
        return [ndx or self.ndx, 'create', 'bench', '--dir', dirname, '--codepage', CODEPAGE, '--fold-case'] + \
               (['--blocks'] if blocks else []) + list(paths)

    def fresh(self, dirname):
        shutil.rmtree(dirname, ignore_errors=True)
        os.makedirs(dirname)
        return dirname

    def full_index(self, blocks):
        """en-large built once in one storage form (kept between tables)."""
        d = os.path.join(self.work, 'full-blocks' if blocks else 'full-seq')
        if not os.path.exists(os.path.join(d, 'bench.ndxmap')):
            self.fresh(d)
            self.run(self.create_cmd(d, blocks, self.docs))
        self.check_storage(d, blocks)
        return d

    def check_storage(self, d, blocks):
        """The storage line of `ndx info`; stops unless the main half is in
        the storage form asked for."""
        info = self.output([self.ndx, 'info', 'bench', '--dir', d])
        line = next((l for l in info.splitlines() if l.startswith('storage')), '')
        want = 'main half: ' + ('block files' if blocks else 'posting file')
        if want not in line:
            sys.exit('%s: not in the expected storage:\n%s' % (d, info))
        return line.split(None, 1)[1]

    def timed_rebuild(self, blocks, ndx=None, env=None):
        d = os.path.join(self.work, 'rebuild')
        def go():
            self.fresh(d)
            cpu, wall = self.run(self.create_cmd(d, blocks, self.docs, ndx=ndx), env=env)
            return {'cpu': cpu, 'wall': wall}
        return go

    def digests(self, d, queries):
        return self.output([self.peer, 'query', CODEPAGE, d, queries, '0']).splitlines()

    def same_results(self, d1, d2, queries):
        a, b = self.digests(d1, queries), self.digests(d2, queries)
        return sum(x == y for x, y in zip(a, b)), len(a)

    def queries(self):
        q = os.path.join(self.work, 'queries.txt')
        with open(os.path.join(self.corpus, 'queries.txt'), 'rb') as src, open(q, 'wb') as dst:
            subprocess.run([sys.executable, os.path.join(HERE, 'compare', 'translate.py')], stdin=src, stdout=dst,
                           check=True)
        return q

    def documents(self, d):
        info = self.output([self.ndx, 'info', 'bench', '--dir', d])
        return next(l for l in info.splitlines() if l.startswith('documents')).split(None, 1)[1]

    def verify_ok(self, d):
        p = subprocess.run([self.ndx, 'verify', 'bench', '--dir', d], stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, env=self.env)
        return 'verifies' if p.returncode == 0 else 'verify fails: ' + p.stderr.decode(errors='replace').strip().splitlines()[-1]


# ----- figures ------------------------------------------------------------------

def med(xs, f='%.3f'):
    return (f % statistics.median(xs)) + ' (' + f % min(xs) + '–' + f % max(xs) + ')'


def ratio(ra, rb, key):
    return [a[key] / b[key] for a, b in zip(ra, rb)]


def load():
    return ' '.join(open('/proc/loadavg').read().split()[:3])


def write_table(b, name, lines, raw):
    with open(os.path.join(b.work, name + '.md'), 'w') as f:
        f.write('\n'.join(lines) + '\n')
    with open(os.path.join(b.work, name + '.tsv'), 'w') as f:
        for row in raw:
            f.write('\t'.join(str(x) for x in row) + '\n')
    print('\n'.join(lines) + '\n', flush=True)


# ----- the tables -----------------------------------------------------------------

def peer_classes(text):
    """Per class: the mean of the per-query microseconds; and the counts."""
    per, counts = {}, {}
    for line in text.splitlines():
        f = line.split('\t')
        if f[0] == 'Q':
            per.setdefault(f[1], []).append(float(f[3]))
            counts.setdefault(f[1], []).append(int(f[2]))
    return {c: statistics.mean(v) for c, v in per.items()}, counts


def table_search(b):
    start = load()
    seq, blk = b.full_index(False), b.full_index(True)
    q = b.queries()
    same, total = b.same_results(seq, blk, q)
    raw = []

    base = b.baseline
    if base:
        before = b.output([base['peer'], 'query', CODEPAGE, blk, q, '0'], env=base['env']).splitlines()
        same_before = sum(x == y for x, y in zip(before, b.digests(blk, q)))

    def timed(d, clock, peer=None, env=None):
        def go():
            out = b.output([peer or b.peer, 'query', CODEPAGE, d, q, str(b.reps)],
                           env=dict(env or b.env, NDX_PEER_CLOCK=clock))
            means, counts = peer_classes(out)
            raw.append((d, clock, 'baseline' if peer else 'build') + tuple('%s=%.1f' % kv for kv in sorted(means.items())))
            return dict(means, counts=counts)
        return go
    results = {}
    for clock in ('cpu', 'wall'):
        sides = [timed(seq, clock), timed(blk, clock)]
        if base:
            sides.append(timed(blk, clock, base['peer'], base['env']))
        results[clock] = b.interleave(*sides)
    ra = results['cpu'][0]
    classes = [c for c in ra[0] if c != 'counts']
    head = '| class | n | hits Σ '
    rule = '|---|---:|---:'
    if base:
        head += '| block before µs/query, CPU | before: block / sequential, CPU '
        rule += '|---:|---:'
    head += ('| sequential µs/query, CPU | block µs/query, CPU | block / sequential, CPU '
             '| sequential µs/query, wall | block µs/query, wall | block / sequential, wall |')
    rule += '|---:|---:|---:|---:|---:|---:|'
    lines = [head, rule]
    for c in classes:
        cells = [c, str(len(ra[0]['counts'][c])), str(sum(ra[0]['counts'][c]))]
        if base:
            xs, _, x0 = results['cpu']
            cells += [med([r[c] for r in x0], '%.0f'), med(ratio(x0, xs, c), '%.2f')]
        for clock in ('cpu', 'wall'):
            xa, xb = results[clock][:2]
            cells += [med([r[c] for r in xa], '%.0f'), med([r[c] for r in xb], '%.0f'),
                      med(ratio(xb, xa, c), '%.2f')]
        lines.append('| ' + ' | '.join(cells) + ' |')
    lines.append('')
    lines.append('Same results (ndx_peer digests of every record, sequential vs block): %d/%d queries. '
                 '%d rounds per clock, %d timed repetitions of each query per round. '
                 'Load average at start %s, at end %s.' % (same, total, b.runs, b.reps, start, load()))
    if base:
        lines.append('Before: the baseline build (%s) on the same block index, in the same rounds; same results '
                     'as this build: %d/%d queries.' % (os.path.dirname(base['ndx']), same_before, total))
    write_table(b, 'search', lines, raw)


def table_update(b):
    start = load()
    base, add = b.split('p1', 1)
    ndel = len(b.files) // 100
    nbase = len(os.listdir(base))
    victims = [str(n) for n in range(0, nbase, nbase // ndel)][:ndel]
    raw, rows, before = [], [], []
    for blocks in (True, False):
        prepared = os.path.join(b.work, 'p1-%s' % ('blocks' if blocks else 'seq'))
        if not os.path.exists(os.path.join(prepared, 'bench.ndxmap')):
            b.fresh(prepared)
            b.run(b.create_cmd(prepared, blocks, base))
        b.check_storage(prepared, blocks)
        d = os.path.join(b.work, 'p1-updated')

        def updater(ndx=None, env=None):
            def update():
                shutil.rmtree(d, ignore_errors=True)
                shutil.copytree(prepared, d)
                ca, wa = b.run([ndx or b.ndx, 'add', 'bench', '--dir', d, add], env=env)
                cd, wd = b.run([ndx or b.ndx, 'delete', 'bench', '--dir', d] + victims, env=env)
                return {'cpu': ca + cd, 'wall': wa + wd, 'add_cpu': ca, 'del_cpu': cd, 'add_wall': wa, 'del_wall': wd}
            return update
        earlier = b.baseline if blocks else None
        if earlier:
            ra, rb, ra0, rb0 = b.interleave(updater(), b.timed_rebuild(blocks),
                                            updater(earlier['ndx'], earlier['env']),
                                            b.timed_rebuild(blocks, earlier['ndx'], earlier['env']))
            before.append(['block, before (baseline build)', med([r['add_cpu'] for r in ra0]),
                           med([r['del_cpu'] for r in ra0]), med([r['cpu'] for r in ra0]),
                           med([r['cpu'] for r in rb0]), med(ratio(ra0, rb0, 'cpu'), '%.3f'),
                           med([r['wall'] for r in ra0]), med([r['wall'] for r in rb0]),
                           med(ratio(ra0, rb0, 'wall'), '%.3f'), 'the same update, by the baseline build'])
            for x, y in zip(ra0, rb0):
                raw.append(('blocks-baseline', x['add_cpu'], x['del_cpu'], x['add_wall'], x['del_wall'],
                            y['cpu'], y['wall']))
        else:
            ra, rb = b.interleave(updater(), b.timed_rebuild(blocks))
        updater()()  # the state reported is this build's update
        state = b.documents(d)
        storage = b.check_storage(d, blocks)
        for x, y in zip(ra, rb):
            raw.append(('blocks' if blocks else 'seq', x['add_cpu'], x['del_cpu'], x['add_wall'], x['del_wall'],
                        y['cpu'], y['wall']))
        rows.append(['block' if blocks else 'sequential (reference)',
                     med([r['add_cpu'] for r in ra]), med([r['del_cpu'] for r in ra]), med([r['cpu'] for r in ra]),
                     med([r['cpu'] for r in rb]), med(ratio(ra, rb, 'cpu'), '%.3f'),
                     med([r['wall'] for r in ra]), med([r['wall'] for r in rb]), med(ratio(ra, rb, 'wall'), '%.3f'),
                     state + '; ' + storage])
    lines = ['| storage | add 1 % s CPU | delete 1 % s CPU | update s CPU | rebuild s CPU | update / rebuild, CPU '
             '| update s wall | rebuild s wall | update / rebuild, wall | after the update |',
             '|---|---:|---:|---:|---:|---:|---:|---:|---:|---|']
    lines += ['| ' + ' | '.join(r) + ' |' for r in before + rows]
    lines.append('')
    lines.append('Index of %d documents, %d added (`ndx add`), %d deleted (`ndx delete`, every %dth number); the '
                 'rebuild is `ndx create` of all %d documents in the same storage. %d rounds. Load average at '
                 'start %s, at end %s.' % (nbase, len(b.files) - nbase, len(victims), nbase // ndel, len(b.files),
                                           b.runs, start, load()))
    write_table(b, 'update', lines, raw)


def table_merge(b):
    start = load()
    base, add = b.split('p10', 10)
    q = b.queries()
    raw, rows = [], []
    for blocks in (False, True):
        prepared = os.path.join(b.work, 'p10-%s' % ('blocks' if blocks else 'seq'))
        if not os.path.exists(os.path.join(prepared, 'bench.ndxmap')):
            b.fresh(prepared)
            b.run(b.create_cmd(prepared, blocks, base))
            b.run([b.ndx, 'add', 'bench', '--dir', prepared, add])
        d = os.path.join(b.work, 'p10-merged')

        def merge():
            shutil.rmtree(d, ignore_errors=True)
            shutil.copytree(prepared, d)
            cpu, wall = b.run([b.ndx, 'merge', 'bench', '--dir', d])
            return {'cpu': cpu, 'wall': wall}
        ra, rb = b.interleave(merge, b.timed_rebuild(blocks))
        same, total = b.same_results(d, os.path.join(b.work, 'rebuild'), q)
        for x, y in zip(ra, rb):
            raw.append(('blocks' if blocks else 'seq', x['cpu'], x['wall'], y['cpu'], y['wall']))
        rows.append(['block' if blocks else 'sequential', med([r['cpu'] for r in ra]), med([r['cpu'] for r in rb]),
                     med(ratio(ra, rb, 'cpu'), '%.3f'), med([r['wall'] for r in ra]), med([r['wall'] for r in rb]),
                     med(ratio(ra, rb, 'wall'), '%.3f'), '%d/%d' % (same, total)])
    lines = ['| main half | merge s CPU | rebuild s CPU | merge / rebuild, CPU | merge s wall | rebuild s wall '
             '| merge / rebuild, wall | merged = rebuilt (queries) |',
             '|---|---:|---:|---:|---:|---:|---:|---|']
    lines += ['| ' + ' | '.join(r) + ' |' for r in rows]
    lines.append('')
    lines.append('Main half: the first %d documents; supplementary half: the last %d (`ndx add`); `ndx merge` '
                 'against `ndx create` of all %d in the same storage. %d rounds. Load average at start %s, at '
                 'end %s.' % (len(os.listdir(base)), len(os.listdir(add)), len(b.files), b.runs, start, load()))
    write_table(b, 'merge', lines, raw)


def verify_docs(b):
    """en-large with one change: a document whose text ends in ? or ! (after
    trailing blanks) gets a last line "end". (`ndx verify` reports such an
    index as damaged, 16/444: see RESULTS.md.) Other documents are hard
    links to the corpus's."""
    d = os.path.join(b.work, 'docs', 'verify')
    changed = []
    if os.path.isdir(d):
        shutil.rmtree(d)
    os.makedirs(d)
    for f in b.files:
        src = os.path.join(b.docs, f)
        with open(src, 'rb') as fh:
            text = fh.read()
        if text.rstrip()[-1:] in (b'?', b'!'):
            with open(os.path.join(d, f), 'wb') as out:
                out.write(text + (b'' if text.endswith(b'\n') else b'\n') + b'end\n')
            changed.append(f)
        else:
            os.link(src, os.path.join(d, f))
    return d, changed


def table_verify(b):
    start = load()
    raw, rows, notes = [], [], []
    for blocks in (False, True):
        d = b.full_index(blocks)
        state = b.verify_ok(d)
        notes.append('%s in %s storage: %s.' % (os.path.basename(b.corpus), 'block' if blocks else 'sequential', state))
        if state != 'verifies':
            docs, changed = verify_docs(b)
            d = os.path.join(b.work, 'verify-%s' % ('blocks' if blocks else 'seq'))
            b.fresh(d)
            b.run(b.create_cmd(d, blocks, docs))
            state = b.verify_ok(d)
            notes.append('Timed instead: the corpus with "end" added as a last line to the %d documents that end in '
                         '? or ! (%s), same storage: %s.' % (len(changed), ', '.join(changed[:5]), state))
            if state != 'verifies':
                continue
        idx = os.path.join(d, 'bench')
        files = sorted(os.path.join(r, f) for r, _, fs in os.walk(idx) for f in fs)
        size = sum(os.path.getsize(f) for f in files)

        def verify():
            cpu, wall = b.run([b.ndx, 'verify', 'bench', '--dir', d])
            return {'cpu': cpu, 'wall': wall}

        def cat():
            cpu, wall = b.run(['cat'] + files)
            return {'cpu': cpu, 'wall': wall}
        cat()  # warm the page cache
        ra, rb = b.interleave(verify, cat)
        for x, y in zip(ra, rb):
            raw.append(('blocks' if blocks else 'seq', x['cpu'], x['wall'], y['cpu'], y['wall']))
        rows.append(['block' if blocks else 'sequential', '%.1f' % (size / 1e6), str(len(files)),
                     med([r['cpu'] for r in ra]), med([r['cpu'] for r in rb]), med(ratio(ra, rb, 'cpu'), '%.1f'),
                     med([r['wall'] for r in ra]), med([r['wall'] for r in rb]), med(ratio(ra, rb, 'wall'), '%.1f')])
    lines = ['| storage | index MB | files | verify s CPU | cat s CPU | verify / cat, CPU | verify s wall '
             '| cat s wall | verify / cat, wall |',
             '|---|---:|---:|---:|---:|---:|---:|---:|---:|']
    lines += ['| ' + ' | '.join(r) + ' |' for r in rows]
    lines.append('')
    lines += notes
    lines.append('')
    lines.append('`ndx verify bench` (output to /dev/null) against `cat` of every file below the index directory '
                 'into /dev/null, warm cache. %d rounds. Load average at start %s, at end %s.'
                 % (b.runs, start, load()))
    write_table(b, 'verify', lines, raw)


def fuzzy_words(b):
    """Misspelled words: corpus words of the word-rare and word-freq
    classes with at least 6 letters, the middle letter dropped."""
    words = []
    for line in open(os.path.join(b.corpus, 'queries.txt'), encoding='utf-8'):
        cls, q = line.split('\t')[:2]
        if cls in ('word-rare', 'word-freq') and q.isalpha() and len(q) >= 6:
            words.append((cls, q, q[:len(q) // 2] + q[len(q) // 2 + 1:]))
    return words


def table_fuzzy(b, level, distance):
    start = load()
    if not b.peers:
        sys.exit('fuzzy: --peers DIR (the shared benchmark directory) is needed for the Groonga peer')
    bindir = os.path.join(b.work, 'bin')
    os.makedirs(bindir, exist_ok=True)
    gpeer, gfuzzy = os.path.join(bindir, 'groonga_peer'), os.path.join(bindir, 'groonga_fuzzy')
    for src, exe in ((os.path.join(b.peers, 'peers', 'groonga_peer.c'), gpeer),
                     (os.path.join(HERE, 'compare', 'groonga_fuzzy.c'), gfuzzy)):
        subprocess.run(['gcc', '-O2', '-o', exe, src, '-I/usr/include/groonga', '-lgroonga'], check=True)
    gdb = os.path.join(b.work, 'groonga', 'db')
    if not os.path.exists(gdb):
        b.fresh(os.path.dirname(gdb))
        b.run([gpeer, 'build', b.docs, gdb])
    seq = b.full_index(False)
    words = fuzzy_words(b)
    ours_q = os.path.join(b.work, 'fuzzy-ours.txt')
    theirs_q = os.path.join(b.work, 'fuzzy-groonga.txt')
    with open(theirs_q, 'w') as f:
        f.writelines('%s\t%s\t0\n' % (w[0], w[2]) for w in words)
    # Our query language as ndx_peer takes it: the matching level is the
    # option %LEVEL after the word (what `ndx search WORD~LEVEL` sends).
    with open(ours_q, 'w') as f:
        f.writelines('%s\t%s%%%d\t0\n' % (w[0], w[2], level) for w in words)
    raw = []
    per_query = {}

    def timed(name, cmd):
        def go():
            env = dict(b.env, NDX_PEER_CLOCK='cpu', GROONGA_FUZZY_CLOCK='cpu')
            cpu, wall = b.run(cmd, out=open(os.path.join(b.work, 'fuzzy-%s.out' % name), 'w'), env=env)
            lines = [l.split('\t') for l in open(os.path.join(b.work, 'fuzzy-%s.out' % name)) if l.startswith('Q\t')]
            per_query.setdefault(name, []).append([(int(l[2]), float(l[3])) for l in lines])
            us = statistics.mean(float(l[3]) for l in lines)
            raw.append((name, us, cpu, wall))
            return {'us': us, 'cpu': cpu, 'wall': wall}
        return go
    ra, rb = b.interleave(timed('ours', [b.peer, 'query', CODEPAGE, seq, ours_q, str(b.reps)]),
                          timed('groonga', [gfuzzy, gdb, theirs_q, str(b.reps), str(distance)]))
    lines = ['| word (misspelled) | ours ~%d: documents | ours µs CPU | Groonga distance %d: documents '
             '| Groonga µs CPU | ours / Groonga |' % (level, distance), '|---|---:|---:|---:|---:|---:|']
    for i, w in enumerate(words):
        o = [r[i] for r in per_query['ours']]
        g = [r[i] for r in per_query['groonga']]
        lines.append('| %s (%s) | %d | %s | %d | %s | %s |' % (
            w[2], w[1], o[0][0], med([x[1] for x in o], '%.0f'), g[0][0], med([x[1] for x in g], '%.0f'),
            med([x[1] / y[1] for x, y in zip(o, g)], '%.2f')))
    lines.append('| **all (mean µs per query)** | | %s | | %s | %s |' % (
        med([r['us'] for r in ra], '%.0f'), med([r['us'] for r in rb], '%.0f'), med(ratio(ra, rb, 'us'), '%.2f')))
    lines.append('')
    lines.append('Per query: exact document count, then the first 10 documents (ours: their records; Groonga: '
                 '`_id` of the first 10). Each query once to warm up, then %d times, in one process per engine and '
                 'round, CPU clock of the process. %d rounds. Whole processes (opening the index included): ours '
                 '%s s CPU, Groonga %s s CPU. Load average at start %s, at end %s.'
                 % (b.reps, b.runs, med([r['cpu'] for r in ra], '%.2f'), med([r['cpu'] for r in rb], '%.2f'),
                    start, load()))
    write_table(b, 'fuzzy', lines, raw)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('build')
    ap.add_argument('corpus')
    ap.add_argument('work')
    ap.add_argument('--name', default='en-large', help='the corpus of CORPUS_DIR to use (an ASCII one)')
    ap.add_argument('--runs', type=int, default=5)
    ap.add_argument('--reps', type=int, default=5)
    ap.add_argument('--tables', default='search,update,merge,verify,fuzzy')
    ap.add_argument('--peers', default=None)
    ap.add_argument('--level', type=int, default=80, help='our matching level for the fuzzy table')
    ap.add_argument('--distance', type=int, default=1, help="Groonga's edit distance for the fuzzy table")
    ap.add_argument('--baseline', default=None, help='a build of an earlier commit, timed alongside (search, update)')
    args = ap.parse_args()
    b = Bench(args)
    for t in args.tables.split(','):
        if t == 'fuzzy':
            table_fuzzy(b, args.level, args.distance)
        else:
            {'search': table_search, 'update': table_update, 'merge': table_merge, 'verify': table_verify}[t](b)


if __name__ == '__main__':
    main()
