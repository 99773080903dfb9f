#!/usr/bin/env python3
"""Explains the count differences of a comparison run.

    explain.py DIFFERENCES.tsv CORPUS_DIR  -> DIFFERENCES with two more columns

For every query whose count differs from the expected count, recounts the
query under our own rules of what a word and a text are, and says which
explanation holds:
- words are runs of ASCII letters, case folded (rule 0: digits separate);
- a phrase matches words that follow each other with only blanks between:
  punctuation is indexed as grams and takes positions of its own, so
  "saying, unto" is not the phrase "saying unto";
- the lines of a document are joined before indexing: with one blank where a
  Latin letter or digit touches the line break, with nothing between
  otherwise, so ideographic text continues across lines;
- a CJK string matches as a substring of that joined text.
Verdicts: "rules" when our count equals the recount (a difference in what a
word is), "failed" when the query failed, "CHECK" otherwise (a fault of ours
unless explained otherwise).
"""
import os
import re
import sys

CODECS = {'ASCII': 'latin-1', 'UTF-8': 'utf-8', 'EUC-JP': 'euc_jp', 'Shift_JIS': 'shift_jis', 'GBK': 'gbk',
          'Big5': 'cp950'}
LETTERS = re.compile(r'[a-z]+')
EDGE = re.compile(r'[A-Za-z0-9]')


def joined(text):
    out = ''
    for line in text.split('\n'):
        line = line.strip(' \t\r\u3000')
        if not line:
            continue
        if out and (EDGE.match(line[0]) or EDGE.match(out[-1])):
            out += ' '
        out += line
    return out


def matches(query, text, words, low):
    """Whether the document matches the neutral query under our rules."""
    for term in re.findall(r'"[^"]*"|\S+', query):
        if term.startswith('"'):
            ws = term.strip('"').split()
            pattern = r'(?<![a-z])' + r'\s+'.join(map(re.escape, ws)) + r'(?![a-z])'
            if not re.search(pattern, low):
                return False
        elif term.isascii():
            if term.lower() not in words:
                return False
        elif term not in text:
            return False
    return True


def recount(corpus_dir, corpus, query, cache={}):
    if corpus not in cache:
        man = dict(l.split(' ', 1) for l in open(os.path.join(corpus_dir, corpus, 'MANIFEST')).read().splitlines())
        d = os.path.join(corpus_dir, corpus, 'docs')
        docs = []
        for f in sorted(os.listdir(d)):
            text = joined(open(os.path.join(d, f), 'rb').read().decode(CODECS[man['encoding']], errors='replace'))
            low = text.lower()
            docs.append((text, set(LETTERS.findall(low)), low))
        cache[corpus] = docs
    return sum(matches(query, *doc) for doc in cache[corpus])


def main():
    diffs, corpus_dir = sys.argv[1:3]
    lines = open(diffs, encoding='utf-8').read().splitlines()
    print(lines[0] + '\tour rules\tverdict')
    for line in lines[1:]:
        corpus, _, _, query, _, got = line.split('\t')
        if int(got) < 0:
            print(line + '\t–\tfailed')
            continue
        n = recount(corpus_dir, corpus, query)
        print('%s\t%d\t%s' % (line, n, 'rules' if n == int(got) else 'CHECK'))


if __name__ == '__main__':
    main()
