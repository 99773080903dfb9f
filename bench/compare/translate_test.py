#!/usr/bin/env python3
"""Tests of the neutral-to-our query translation (no corpora needed)."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from translate import QueryError, translate  # noqa: E402


class TranslateTest(unittest.TestCase):
    def test_translations(self):
        cases = [
            ('the', 'the'),
            ('lord god', 'lord * god'),
            ('a  b   c', 'a * b * c'),
            ('"unto the"', '"unto the"'),
            ('"said unto" moses', '"said unto" * moses'),
            ('cons*', 'cons*'),
            ('東京', '東京'),
            ('晴望 子夜歌', '晴望 * 子夜歌'),
            # would be an operator, the prefix NOT or a result-file name
            ('-', '"-"'),
            ('*3', None),
            ('+F', '"+F"'),
            ('#x', '"#x"'),
            ('!', '"!"'),
            ("'file'", '"\'file\'"'),
            # option delimiters would cut the word short; parentheses group
            ('a@b', '"a@b"'),
            ('50%', '"50%"'),
            ('f(x)', '"f(x)"'),
            ('a/b*', '"a/b*"'),
        ]
        for neutral, ours in cases:
            with self.subTest(neutral=neutral):
                if ours is None:
                    self.assertRaises(QueryError, translate, neutral)
                else:
                    self.assertEqual(translate(neutral), ours)

    def test_refused(self):
        for neutral in ['', '   ', '"open', '""', '*', 'a?c', 'a*c', '"pre* fix"', '"what?"']:
            with self.subTest(neutral=neutral):
                self.assertRaises(QueryError, translate, neutral)

    def test_filter_keeps_class_and_expected(self):
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'translate.py')
        out = subprocess.run([sys.executable, script], input='and2\tlord god\t12\nphrase\t"a b"\t3\n',
                             capture_output=True, text=True, check=True).stdout
        self.assertEqual(out, 'and2\tlord * god\t12\nphrase\t"a b"\t3\n')
        bad = subprocess.run([sys.executable, script], input='x\tok\t1\ny\t"open\t2\n',
                             capture_output=True, text=True)
        self.assertNotEqual(bad.returncode, 0)
        self.assertIn('line 2', bad.stderr)


if __name__ == '__main__':
    unittest.main()
