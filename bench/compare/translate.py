#!/usr/bin/env python3
"""Translates the benchmark's neutral query syntax into our query language.

Neutral syntax (the query files of the benchmark corpora):
    a b      both terms (AND)          ->  a * b
    "a b"    the phrase                ->  "a b"
    abc*     words beginning with abc  ->  abc*   (the default mask: any run)
    東京     a CJK string, a substring ->  東京    (grams match substrings)

Our query language has no implicit operator, so terms are joined by `*`.
A term that our tokenizer would read as something else (an operator such as
`-` or `*3`, the prefix NOT `!`, a result-file name in apostrophes, or a word
cut short by an option delimiter % @ # < $ / or a parenthesis) is written
as a one-term phrase, which looks up the same runs. `?` is our one-character
mask and a `*` anywhere but at a word's end would be a mask too; the neutral
syntax has no meaning for them, so such terms are refused.

As a filter: reads class<TAB>query<TAB>expected lines on standard input and
writes them with the query translated (UTF-8 in and out).
"""
import sys

OPTION_DELIMITERS = set('%@#<$/()')
OPERATOR_STARTS = set('*+-#')


class QueryError(ValueError):
    """The neutral query cannot be written in our query language."""


def split_terms(query):
    """The blank-separated terms; a phrase keeps its quotation marks."""
    terms, i, n = [], 0, len(query)
    while i < n:
        if query[i] == ' ':
            i += 1
        elif query[i] == '"':
            end = query.find('"', i + 1)
            if end < 0:
                raise QueryError('unterminated phrase in %r' % query)
            if end == i + 1:
                raise QueryError('empty phrase in %r' % query)
            terms.append(query[i:end + 1])
            i = end + 1
        else:
            end = query.find(' ', i)
            end = n if end < 0 else end
            terms.append(query[i:end])
            i = end
    if not terms:
        raise QueryError('empty query')
    return terms


def check_masks(text, prefix_allowed):
    """Refuses mask characters the neutral syntax gives no meaning."""
    body = text[:-1] if prefix_allowed and text.endswith('*') else text
    if '?' in body or '*' in body:
        raise QueryError('mask character inside %r' % text)


def phrase(text):
    return '"' + text.replace('"', '""') + '"'


def translate_term(term):
    if term.startswith('"'):
        inner = term[1:-1]
        check_masks(inner, prefix_allowed=False)
        return phrase(inner)
    check_masks(term, prefix_allowed=True)
    if term == '*':
        raise QueryError('a prefix needs at least one character')
    needs_quotes = (term[0] in OPERATOR_STARTS or term[0] in '!\'"'
                    or any(c in OPTION_DELIMITERS for c in term))
    return phrase(term) if needs_quotes else term


def translate(query):
    return ' * '.join(translate_term(t) for t in split_terms(query))


def main():
    for lineno, line in enumerate(sys.stdin, 1):
        fields = line.rstrip('\n').split('\t')
        if len(fields) < 2:
            continue
        try:
            fields[1] = translate(fields[1])
        except QueryError as e:
            sys.exit('line %d: %s' % (lineno, e))
        print('\t'.join(fields))


if __name__ == '__main__':
    main()
