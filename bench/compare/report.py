#!/usr/bin/env python3
"""Tables of a comparison run: report.py RESULTS.tsv CORPUS_DIR OUTDIR.

RESULTS.tsv rows (written by run.sh):
    corpus engine run BUILD sec maxrss_kb docs bytes index_only disk_bytes
    corpus engine run Q class query expected count usec
(ndx-api-top10 has query rows only: ndx-api's index searched ranked, top 10.)
Writes OUTDIR/table.md and OUTDIR/differences.tsv and prints the table.
Ratios are the peer's figure divided by ours (above 1: the peer is slower or
larger). The last query column is the goal's figure: the best peer's time
over ours (unranked ndx-api, then ranked ndx-api-top10; 2 or more meets a
goal of half the best peer's time). ja-euc and ja-sjis have no peer rows of their own: the peers index
the same text in UTF-8 (ja-utf8), whose figures stand for them.
"""
import collections
import os
import statistics as st
import sys

OURS = ['ndx', 'ndx-api', 'ndx-api-top10']
PEERS = ['xapian', 'fts5', 'groonga']
PEER_CORPUS = {'ja-euc': 'ja-utf8', 'ja-sjis': 'ja-utf8'}


def fmt(xs, f):
    m = st.median(xs)
    return (f % m) + (' (%s–%s)' % (f % min(xs), f % max(xs)) if len(xs) > 1 else '')


def ratio(peer, ours):
    """peer / ours, two significant digits below 1."""
    if not ours:
        return '–'
    r = peer / ours
    return '×%.2f' % r if r >= 1 else '×%.2g' % r


def main():
    res, corpus_dir, out_dir = sys.argv[1:4]
    rows = [l.rstrip('\n').split('\t') for l in open(res, encoding='utf-8')]
    builds = collections.defaultdict(list)
    lat = collections.defaultdict(list)        # (corpus, engine, class, run) -> per-query means
    count, expected = {}, {}
    order = []
    for r in rows:
        if r[3] == 'BUILD':
            builds[(r[0], r[1])].append(r)
        elif r[3] == 'Q':
            c, e, run, _, cls, q, exp, n, us = r
            lat[(c, e, cls, run)].append(float(us))
            count[(c, e, cls, q)] = int(n)
            expected[(c, cls, q)] = int(exp)
            if (c, cls) not in order:
                order.append((c, cls))
    engines = [e for e in OURS if any(k[1] == e for k in builds) or any(k[1] == e for k in lat)]
    ours = next(e for e in engines if any(k[1] == e for k in builds))
    corpora = list(dict.fromkeys(k[0] for k in builds))
    cond = dict(l.rstrip('\n').split('\t') for l in open(os.path.join(out_dir, 'conditions.tsv')))
    out = ['Ours: %s. Ratios = peer / %s (medians). Times: %s time. Load average (1, 5, 15 min) at start %s, at end %s.'
           % (', '.join(engines), ours, cond.get('clock', '?'), cond.get('load-start', '?'), cond.get('load-end', '?')), '']

    def build_stats(c, e):
        rs = builds.get((c, e))
        if not rs:
            return None
        t = [float(r[4]) for r in rs]
        disk = st.median(int(r[9]) for r in rs) / 1e6
        # index_only is -1 for an engine that stores no text: its whole index.
        index_only = [int(r[8]) / 1e6 for r in rs if int(r[8]) >= 0]
        return {'t': t, 'mb': int(rs[0][7]) / 1e6, 'rss': st.median(int(r[5]) for r in rs) / 1024,
                'disk': disk, 'index': st.median(index_only) if index_only else disk}

    out.append('| corpus | engine | build s median (min–max) | MB/s | peak RSS MB | disk MB | '
               'without stored text MB | build time / ours | RSS / ours | disk / ours | without stored text / ours |')
    out.append('|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|')
    for c in corpora:
        base = build_stats(c, ours)
        for e in engines + PEERS:
            s = build_stats(PEER_CORPUS.get(c, c) if e in PEERS else c, e)
            if s is None:
                continue
            name = e + (' (%s)' % PEER_CORPUS[c] if e in PEERS and c in PEER_CORPUS else '')
            cells = [c, name, fmt(s['t'], '%.2f'), '%.1f' % (s['mb'] / st.median(s['t'])), '%.0f' % s['rss'],
                     '%.1f' % s['disk'], '%.1f' % s['index']]
            if e == ours:
                cells += ['1', '1', '1', '1']
            else:
                cells += [ratio(st.median(s['t']), st.median(base['t'])), ratio(s['rss'], base['rss']),
                          ratio(s['disk'], base['disk']), ratio(s['index'], base['index'])]
            out.append('| ' + ' | '.join(cells) + ' |')
    out.append('')

    def class_stats(c, e, cls):
        """Median over runs of the class mean latency, its cell, and hits/=exp."""
        runs = [st.mean(v) for (cc, ee, kk, _), v in sorted(lat.items()) if (cc, ee, kk) == (c, e, cls)]
        if not runs:
            return None, '–'
        qs = [k for k in expected if k[0] == c and k[1] == cls]
        pc = PEER_CORPUS.get(c, c) if e in PEERS else c
        counts = [count[(pc, e, cls, k[2])] for k in qs]
        failed = sum(n < 0 for n in counts)
        if failed == len(qs):
            return None, 'all %d failed' % failed
        if e == 'ndx-api-top10':  # a ranked search counts the documents it keeps, not all
            return st.median(runs), fmt(runs, '%.0f')
        hits = sum(n for n in counts if n >= 0)
        same = sum(n == expected[k] for n, k in zip(counts, qs))
        cell = '%s · %d · %d/%d' % (fmt(runs, '%.0f'), hits, same, len(qs))
        return st.median(runs), cell + (' · %d failed' % failed if failed else '')

    heads = ['%s µs/query' % e if e == 'ndx-api-top10' else '%s µs/query · hits Σ · =exp' % e for e in engines]
    heads += ['%s µs/query · hits Σ · =exp · / %s' % (p, ' / '.join(engines)) for p in PEERS]
    goal = [e for e in ('ndx-api', 'ndx-api-top10') if e in engines]
    if goal:
        heads.append('best peer / %s' % ' · '.join(goal))
    out.append('| corpus | class | n | expected Σ | ' + ' | '.join(heads) + ' |')
    out.append('|---|---|---:|---:|' + '---:|' * len(heads))
    for c, cls in order:
        qs = [k for k in expected if k[0] == c and k[1] == cls]
        cells = [c, cls, str(len(qs)), str(sum(expected[k] for k in qs))]
        mine = []
        best = None
        for e in engines:
            m, cell = class_stats(c, e, cls)
            mine.append(m)
            cells.append(cell)
        for p in PEERS:
            m, cell = class_stats(PEER_CORPUS.get(c, c), p, cls)
            if m is not None:
                cell += ' · ' + ' / '.join(ratio(m, o) for o in mine)
                best = m if best is None else min(best, m)
            cells.append(cell)
        if goal:
            cells.append(' · '.join(ratio(best, mine[engines.index(e)]) if best is not None else '–'
                                    for e in goal))
        out.append('| ' + ' | '.join(cells) + ' |')
    text = '\n'.join(out) + '\n'
    open(os.path.join(out_dir, 'table.md'), 'w', encoding='utf-8').write(text)
    with open(os.path.join(out_dir, 'differences.tsv'), 'w', encoding='utf-8') as f:
        f.write('corpus\tengine\tclass\tquery\texpected\tcount\n')
        for (c, e, cls, q), n in count.items():
            if e in OURS and e != 'ndx-api-top10' and n != expected[(c, cls, q)]:
                f.write('%s\t%s\t%s\t%s\t%d\t%d\n' % (c, e, cls, q, expected[(c, cls, q)], n))
    print(text)


if __name__ == '__main__':
    main()
