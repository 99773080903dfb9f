#!/usr/bin/env python3
"""Generates engine/text/code_page_tables.inc, the normalization tables of the
36 code pages, from the character charts of the system's iconv (glibc) and
Python's Unicode character database.

The tables are part of every stored index: once a page's tables are written
they must never change. engine/text/table_checksum_test.cpp pins a checksum
of every table, so a regenerated file that differs fails the tests.

Code page numbers and the encodings they stand for:

| No. | iconv name | Family           | Sister page of its letters |
|-----|------------|------------------|----------------------------|
|  1  | CP932      | Shift-JIS        |                            |
|  2  | CP950      | Big5             |                            |
|  3  | CP949      | Korean PC (UHC)  |                            |
|  4  | EUC-CN     | GB 2312          |                            |
|  5  | IBM850     | PC Latin-1, raw  |                            |
|  6  | IBM850     | PC Latin-1       |                            |
|  7  | ISO-8859-1 | ISO Latin-1      |                            |
|  8  | CP1252     | Windows Latin-1  |                            |
|  9  | GBK        | GBK              |                            |
| 10  | IBM930     | EBCDIC mixed     | (katakana host set)        |
| 11  | IBM939     | EBCDIC mixed     | (Latin host set)           |
| 12  | IBM937     | EBCDIC mixed     | (Chinese, first variant)   |
| 13  | IBM933     | EBCDIC mixed     | (Korean)                   |
| 14  | IBM1371    | EBCDIC mixed     | (Chinese, second variant)  |
| 15  | IBM500     | EBCDIC single    | 8                          |
| 16  | CP1250     | single byte      |                            |
| 17  | CP1251     | single byte      |                            |
| 18  | CP1253     | single byte      |                            |
| 19  | CP1254     | single byte      |                            |
| 20  | CP1255     | single byte      |                            |
| 21  | CP1256     | single byte      |                            |
| 22  | CP1257     | single byte      |                            |
| 23  | CP1258     | single byte      |                            |
| 24  | CP874      | single byte      |                            |
| 25  | IBM037     | EBCDIC single    | 8  (US/Canada)             |
| 26  | IBM870     | EBCDIC single    | 16 (Latin-2)               |
| 27  | IBM1025    | EBCDIC single    | 17 (Cyrillic)              |
| 28  | IBM1026    | EBCDIC single    | 19 (Turkish)               |
| 29  | IBM875     | EBCDIC single    | 18 (Greek)                 |
| 30  | IBM424     | EBCDIC single    | 20 (Hebrew)                |
| 31  | IBM1112    | EBCDIC single    | 22 (Baltic)                |
| 32  | IBM1160    | EBCDIC single    | 24 (Thai)                  |
| 33  | IBM278     | EBCDIC single    | 8  (Finland/Sweden)        |
| 34  | UTF-8      | UTF-8            |                            |
| 35  | EUC-JP     | Japanese EUC     |                            |
| 36  | EUC-TW     | Chinese EUC      |                            |

How the single-byte tables are built (pages 5-8, 15-33 and the single-byte
half of 10-14):
- ASCII letters give (upper-case letter, 1 or 2), digits (digit, 6), the
  blank (0x20, 5) and other printable ASCII (the byte, 4), in EBCDIC pages
  too (there the byte is the EBCDIC code).
- Other decimal digits give (the ASCII digit, 6).
- Other letters and combining marks: marker 1 upper case, title case and
  letters without case, 2 lower case. The base is the code of the lower-case
  form of the letter's upper-case partner (falling back to the upper-case
  partner, then to the letter itself) on the page; EBCDIC pages take the code
  on their ASCII-based sister page, so that the base never collides with an
  ASCII letter and both pages of one script normalize letters alike.
- Spaces other than the blank and box-drawing characters are separators
  (the byte, 5); bytes without a character and other controls are (the
  byte, 0xFF); everything else is a symbol (the byte, 4).
- Page 5 keeps (class, byte) for 0x80-0xFF: class 1 letters, 5 others, and
  (0xFF, 0xFF) for 0xFF.
- The half-width katakana of pages 1, 10, 11, 34 and 35 widen to full-width
  katakana; page 13 widens its half-width Hangul letters to the double-byte
  compatibility letters of its own chart, which leaves no single-byte letter
  there without a collision-free base. The Korean double-byte rows 0x43 and
  0x4C-0x4E of page 13 hold no character that has another code in this
  chart, so they are copied as they are.

Usage: tools/gen_codepages.py [repository root]
"""
import ctypes
import ctypes.util
import pathlib
import sys
import unicodedata

# ---------------------------------------------------------------------------
# glibc iconv through ctypes: one call per character keeps invalid codes
# visible instead of silently skipped.

_libc = ctypes.CDLL(ctypes.util.find_library('c'), use_errno=True)
_libc.iconv_open.restype = ctypes.c_void_p
_libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
_libc.iconv.restype = ctypes.c_size_t
_libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t),
                        ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]
_libc.iconv_close.argtypes = [ctypes.c_void_p]
_FAILED = ctypes.c_size_t(-1).value


def _convert(data: bytes, source: str, target: str):
    cd = _libc.iconv_open(target.encode(), source.encode())
    if cd is None or cd == ctypes.c_void_p(-1).value:
        raise SystemExit('iconv cannot convert %s to %s' % (source, target))
    try:
        size = len(data) * 8 + 16
        inbuf = ctypes.create_string_buffer(data, len(data))
        outbuf = ctypes.create_string_buffer(size)
        inp = ctypes.c_char_p(ctypes.addressof(inbuf))
        inleft = ctypes.c_size_t(len(data))
        outp = ctypes.c_char_p(ctypes.addressof(outbuf))
        outleft = ctypes.c_size_t(size)
        converted = _libc.iconv(cd, ctypes.byref(inp), ctypes.byref(inleft), ctypes.byref(outp), ctypes.byref(outleft))
        if converted == _FAILED:
            return None
        if inleft.value:
            return None
        if _libc.iconv(cd, None, None, ctypes.byref(outp), ctypes.byref(outleft)) == _FAILED:
            return None
        return outbuf.raw[:size - outleft.value]
    finally:
        _libc.iconv_close(cd)


def decode(data: bytes, encoding: str):
    """The text of data, or None when the chart has no character there."""
    raw = _convert(data, encoding, 'UTF-32BE')
    if raw is None:
        return None
    return ''.join(chr(int.from_bytes(raw[i:i + 4], 'big')) for i in range(0, len(raw), 4))


def encode(text: str, encoding: str):
    return _convert(text.encode('utf-32-be'), 'UTF-32BE', encoding)


def decode_byte(b: int, encoding: str):
    text = decode(bytes([b]), encoding)
    return text if text is not None and len(text) == 1 else None


def encode_dbcs(text: str, encoding: str) -> bytes:
    """The double-byte code of one character in an EBCDIC mixed set."""
    raw = encode(text, encoding)
    if raw is None or len(raw) != 4 or raw[0] != 0x0E or raw[3] != 0x0F:
        raise SystemExit('%s has no double-byte code for U+%04X' % (encoding, ord(text)))
    return raw[1:3]


# ---------------------------------------------------------------------------
# The pages.

ASCII_PAGES = {6: 'IBM850', 7: 'ISO-8859-1', 8: 'CP1252', 16: 'CP1250', 17: 'CP1251', 18: 'CP1253',
               19: 'CP1254', 20: 'CP1255', 21: 'CP1256', 22: 'CP1257', 23: 'CP1258', 24: 'CP874'}
RAW_PAGE = (5, 'IBM850')
EBCDIC_PAGES = {15: ('IBM500', 8), 25: ('IBM037', 8), 26: ('IBM870', 16), 27: ('IBM1025', 17),
                28: ('IBM1026', 19), 29: ('IBM875', 18), 30: ('IBM424', 20), 31: ('IBM1112', 22),
                32: ('IBM1160', 24), 33: ('IBM278', 8)}
MIXED_PAGES = {10: 'IBM930', 11: 'IBM939', 12: 'IBM937', 13: 'IBM933', 14: 'IBM1371'}
DBCS_PAGES = {1: 'CP932', 2: 'CP950', 3: 'CP949', 4: 'EUC-CN', 9: 'GBK', 35: 'EUC-JP', 36: 'EUC-TW'}

# Byte kinds (engine/text/code_page_tables.h).
PLAIN, CONTROL, LEAD, KANA, KANA_PREFIX, THREE_BYTE_PREFIX, PLANE_PREFIX, SHIFT_OUT, SHIFT_IN = range(9)

UPPER, LOWER, CASELESS, SYMBOL, SEPARATOR, DIGIT, NO_FORM = 1, 2, 3, 4, 5, 6, 0xFF
BLANK = (0x20, SEPARATOR)


def is_letter(ch: str) -> bool:
    return unicodedata.category(ch)[0] in 'LM'


def is_separator(ch: str) -> bool:
    return unicodedata.category(ch) == 'Zs' or 0x2500 <= ord(ch) <= 0x259F


def single_partner(text: str):
    return text if len(text) == 1 else None


def upper_partner(ch: str) -> str:
    """The upper-case (or title-case) letter of ch's pair, or ch."""
    return single_partner(ch.upper()) or single_partner(ch.title()) or ch


def letter_marker(ch: str) -> int:
    return LOWER if unicodedata.category(ch) == 'Ll' else UPPER


def letter_base_char(ch: str, on_page) -> str:
    """The character whose code is ch's base: the lower-case form of the
    upper-case partner, else the upper-case partner, else ch itself; a
    partner counts only when on_page has it and it is not ASCII."""
    upper = upper_partner(ch)
    lower = single_partner(upper.lower()) or upper
    for candidate in (lower, upper):
        if ord(candidate) > 0x7F and on_page(candidate):
            return candidate
    return ch


def ascii_form(ch: str, own_byte: int):
    """(base, marker) of a character of the ASCII range, or None."""
    if ch == ' ':
        return BLANK
    if ch.isascii() and ch.isalpha():
        return (ord(ch.upper()), UPPER if ch.isupper() else LOWER)
    if ch.isascii() and ch.isdigit():
        return (ord(ch), DIGIT)
    if ch.isascii() and ch.isprintable():
        return (own_byte, SYMBOL)
    if ch.isascii():
        return (own_byte, NO_FORM)
    if unicodedata.category(ch) == 'Nd':
        return (ord('0') + unicodedata.digit(ch), DIGIT)
    return None


class SingleBytePage:
    """The single-byte table of one page: (base, marker, kind, aux) per byte."""

    def __init__(self, number: int, encoding: str, ebcdic: bool, sister=None):
        self.number = number
        self.encoding = encoding
        self.ebcdic = ebcdic
        self.sister = sister
        self.chars = {b: decode_byte(b, encoding) for b in range(256)}
        self.codes = {}
        for b in range(256):
            ch = self.chars[b]
            if ch is not None and ch not in self.codes:
                self.codes[ch] = b
        self.bytes = [self.byte_class(b) for b in range(256)]

    def on_page(self, ch: str) -> bool:
        return ch in self.codes

    def is_control(self, b: int) -> bool:
        return b < 0x40 or b == 0xFF if self.ebcdic else b < 0x20

    def letter_code(self, ch: str) -> int:
        """The base of a non-ASCII letter: its code here, or on the sister page."""
        if self.sister is None:
            return self.codes[letter_base_char(ch, self.on_page)]
        if not self.sister.on_page(ch):
            raise SystemExit('page %d: U+%04X is missing from sister page %d' % (self.number, ord(ch),
                                                                               self.sister.number))
        return self.sister.letter_code(ch)

    def byte_class(self, b: int):
        if self.is_control(b):
            return (b, NO_FORM, CONTROL, 0)
        if self.ebcdic and b == 0x40:
            return BLANK + (PLAIN, 0)
        ch = self.chars[b]
        if ch is None:
            return (b, NO_FORM, PLAIN, 0)
        form = ascii_form(ch, b)
        if form is None:
            form = self.national_form(ch, b)
        return form + (PLAIN, 0)

    def national_form(self, ch: str, b: int):
        if is_letter(ch):
            return (self.letter_code(ch), letter_marker(ch))
        if is_separator(ch):
            return (b, SEPARATOR)
        if unicodedata.category(ch) == 'Cc':
            return (b, NO_FORM)
        return (b, SYMBOL)

    def restore(self):
        """For EBCDIC pages: the byte that a letter, digit or blank base
        unnormalizes to, the base form itself where the page has it."""
        table = [0] * 256
        for b in range(256):
            base, marker, kind, _ = self.bytes[b]
            restorable = marker in (UPPER, LOWER, CASELESS, DIGIT) or (base, marker) == BLANK
            if kind == PLAIN and restorable and (table[base] == 0 or self.is_base_form(b, base)):
                table[base] = b
        return table

    def is_base_form(self, b: int, base: int) -> bool:
        ch = self.chars[b]
        if ch.isascii():
            return ch.isupper() or ch.isdigit() or ch == ' '
        return (self.sister or self).codes.get(ch) == base


class RawPage(SingleBytePage):
    """Page 5: bytes 0x80-0xFF keep their code behind a class byte."""

    def byte_class(self, b: int):
        if b < 0x80:
            return super().byte_class(b)
        if b == 0xFF:
            return (0xFF, 0xFF, PLAIN, 0)
        ch = self.chars[b]
        return (UPPER if ch is not None and is_letter(ch) else SEPARATOR, b, PLAIN, 0)


# ---------------------------------------------------------------------------
# Half-width katakana: index i stands for U+FF61 + i.

KANA_COUNT = 63
VOICED_MARK, SEMI_VOICED_MARK = 0x3D, 0x3E  # U+FF9E, U+FF9F
VOICED_GROUPS = [0xFF73] + list(range(0xFF76, 0xFF85)) + list(range(0xFF8A, 0xFF8F))
SEMI_VOICED_GROUP = list(range(0xFF8A, 0xFF8F))
SPACING_MARKS = {'\u3099': '\u309B', '\u309A': '\u309C'}


def wide_form(ch: str) -> str:
    """The full-width character of a half-width form (its <narrow> mapping)."""
    tag, code = unicodedata.decomposition(ch).split()
    if tag != '<narrow>':
        raise SystemExit('U+%04X is not a half-width form' % ord(ch))
    return chr(int(code, 16))


def full_width_kana(i: int) -> str:
    wide = wide_form(chr(0xFF61 + i))
    return SPACING_MARKS.get(wide, wide)


def kana_forms(encode_char):
    """(plain, voiced, semi-voiced) codes of each half-width katakana."""
    rows = []
    for i in range(KANA_COUNT):
        cp = 0xFF61 + i
        wide = full_width_kana(i)
        voiced = semi = b''
        if cp in VOICED_GROUPS:
            voiced = encode_char(unicodedata.normalize('NFC', wide + '\u3099'))
        if cp in SEMI_VOICED_GROUP:
            semi = encode_char(unicodedata.normalize('NFC', wide + '\u309A'))
        rows.append((encode_char(wide), voiced, semi))
    return rows


# ---------------------------------------------------------------------------
# Double-byte PC pages.

# The symbol rows of the 96-entry ASCII tables, as the system has always had
# them (page 9 shares page 4's table).
ASCII_SYMBOL_ROWS = {
    0x21: ('8149', 'A149', 'A3A1', 'A3A1', 'A1AA', 'A1AA'),
    0x22: ('FA57', 'C8D0', 'A3A2', 'A3A2', '93B6', '4463'),
    0x23: ('8194', 'A1AD', 'A3A3', 'A3A3', 'A1F4', 'A1EC'),
    0x24: ('8190', 'A243', 'A3A4', 'A1E7', 'A1F0', 'A2E3'),
    0x25: ('8193', 'A248', 'A3A5', 'A3A5', 'A1F3', 'A2E8'),
    0x26: ('8195', 'A1AE', 'A3A6', 'A3A6', 'A1F5', 'A1ED'),
    0x27: ('FA56', 'C8CF', 'A3A7', 'A3A7', '93B5', '4462'),
    0x28: ('8169', 'A15D', 'A3A8', 'A3A8', 'A1CA', 'A1BE'),
    0x29: ('816A', 'A15E', 'A3A9', 'A3A9', 'A1CB', 'A1BF'),
    0x2A: ('8196', 'C6E6', 'A3AA', 'A3AA', 'A1F6', '4154'),
    0x2B: ('817B', 'A1CF', 'A3AB', 'A3AB', 'A1DC', 'A2B0'),
    0x2C: ('8143', 'A141', 'A3AC', 'A3AC', 'A1A4', 'A1A2'),
    0x2D: ('817C', 'A1D0', 'A3AD', 'A3AD', 'A1DD', 'A2B1'),
    0x2E: ('8144', 'A144', 'A3AE', 'A3AE', 'A1A5', 'A1A5'),
    0x2F: ('815E', 'A1FE', 'A3AF', 'A3AF', 'A1BF', 'A2DF'),
    0x3A: ('8146', 'A147', 'A3BA', 'A3BA', 'A1A7', 'A1A8'),
    0x3B: ('8147', 'A146', 'A3BB', 'A3BB', 'A1A8', 'A1A7'),
    0x3C: ('8183', 'A1D5', 'A3BC', 'A3BC', 'A1E3', 'A2B6'),
    0x3D: ('8181', 'A1D7', 'A3BD', 'A3BD', 'A1E1', 'A2B8'),
    0x3E: ('8184', 'A1D6', 'A3BE', 'A3BE', 'A1E4', 'A2B7'),
    0x3F: ('8148', 'A148', 'A3BF', 'A3BF', 'A1A9', 'A1A9'),
    0x40: ('8197', 'A249', 'A3C0', 'A3C0', 'A1F7', 'A2E9'),
    0x5B: ('816D', 'C6E4', 'A3DB', 'A3DB', 'A1CE', '4150'),
    0x5C: ('818F', 'A240', 'A3DC', 'A3DC', 'A1EF', 'A2E0'),
    0x5D: ('816E', 'C6E5', 'A3DD', 'A3DD', 'A1CF', '4151'),
    0x5E: ('814F', 'C6D9', 'A3DE', 'A3DE', 'A1B0', '4144'),
    0x5F: ('8151', 'A1C4', 'A3DF', 'A3DF', 'A1B2', 'A2A5'),
    0x60: ('814D', 'A1AB', 'A3E0', 'A3E0', 'A1AE', 'A1EA'),
    0x7B: ('816F', 'A161', 'A3FB', 'A3FB', 'A1D0', 'A1C2'),
    0x7C: ('8162', 'A1FD', 'A3FC', 'A3FC', 'A1C3', 'A2DE'),
    0x7D: ('8170', 'A162', 'A3FD', 'A3FD', 'A1D1', 'A1C3'),
    0x7E: ('8150', 'A1E3', 'A1AD', 'A1AB', 'A1B1', 'A2C4'),
    0x7F: ('7FFF', '7FFF', 'FFFF', '7FFF', '7FFF', '7FFF'),
}
SYMBOL_COLUMN = {1: 0, 2: 1, 3: 2, 4: 3, 9: 3, 35: 4, 36: 5}


def byte_ranges(*ranges):
    flags = [0] * 256
    for first, last in ranges:
        for b in range(first, last + 1):
            flags[b] = 1
    return flags


# Lead and trail bytes of each double-byte PC page.
LEADS = {1: [(0x81, 0x9F), (0xE0, 0xFC)], 2: [(0x81, 0xFE)], 3: [(0x81, 0xFE)], 4: [(0x8C, 0xFE)],
         9: [(0x81, 0xFE)], 35: [(0xA1, 0xFE)], 36: [(0xA1, 0xFE)]}
TRAILS = {1: [(0x40, 0xFE)], 2: [(0x40, 0xFE)], 3: [(0x41, 0xFE)], 4: [(0xA1, 0xFE)],
          9: [(0x40, 0x7E), (0x80, 0xFE)], 35: [(0xA1, 0xFE)], 36: [(0xA1, 0xFE)]}
IDEOGRAPHIC_BLANK = {1: (0x81, 0x40), 2: (0xA1, 0x40), 3: (0xA1, 0xA1), 4: (0xA1, 0xA1), 9: (0xA1, 0xA1),
                     35: (0xA1, 0xA1), 36: (0xA1, 0xA1)}


def letter_run(lead, first_trail, first_letter, count, marker):
    return [((lead, first_trail + k), (first_letter + k, marker)) for k in range(count)]


def full_width_folds(page: int):
    """((lead, trail), (base, marker)) of the full-width letters and digits."""
    if page == 1:
        return (letter_run(0x82, 0x60, ord('A'), 26, UPPER) + letter_run(0x82, 0x81, ord('A'), 26, LOWER)
                + letter_run(0x82, 0x4F, ord('0'), 10, DIGIT))
    if page == 2:
        return (letter_run(0xA2, 0xCF, ord('A'), 26, UPPER) + letter_run(0xA2, 0xE9, ord('A'), 22, LOWER)
                + letter_run(0xA3, 0x40, ord('W'), 4, LOWER) + letter_run(0xA2, 0xAF, ord('0'), 10, DIGIT))
    if page == 36:
        return (letter_run(0xA4, 0xC1, ord('A'), 26, UPPER) + letter_run(0xA4, 0xDB, ord('A'), 26, LOWER)
                + letter_run(0xA4, 0xA1, ord('0'), 10, DIGIT))
    return (letter_run(0xA3, 0xC1, ord('A'), 26, UPPER) + letter_run(0xA3, 0xE1, ord('A'), 26, LOWER)
            + letter_run(0xA3, 0xB0, ord('0'), 10, DIGIT))


def check_full_width(page: int, encoding: str, folds):
    """The fold ranges must name the full-width forms in the page's chart."""
    for (lead, trail), (base, _) in folds:
        ch = decode(bytes([lead, trail]), encoding)
        if ch is None or unicodedata.normalize('NFKC', ch).upper() != chr(base):
            raise SystemExit('page %d: %02X %02X is not a full-width %s' % (page, lead, trail, chr(base)))


def ascii_table_entry(page: int, b: int):
    if b in ASCII_SYMBOL_ROWS:
        pair = bytes.fromhex(ASCII_SYMBOL_ROWS[b][SYMBOL_COLUMN[page]])
        return (pair[0], pair[1])
    return ascii_form(chr(b), b)


class DbcsPage:
    def __init__(self, number: int, encoding: str):
        self.number = number
        self.encoding = encoding
        leads = byte_ranges(*LEADS[number])
        self.trail_ok = byte_ranges(*TRAILS[number])
        self.bytes = []
        for b in range(256):
            if b < 0x20:
                self.bytes.append((b, NO_FORM, CONTROL, 0))
            elif b < 0x80:
                self.bytes.append(ascii_table_entry(number, b) + (PLAIN, 0))
            elif number == 1 and 0xA1 <= b <= 0xDF:
                self.bytes.append((0, 0, KANA, b - 0xA1))
            elif number == 35 and b == 0x8E:
                self.bytes.append((0, 0, KANA_PREFIX, 0))
            elif number == 35 and b == 0x8F:
                self.bytes.append((0, 0, THREE_BYTE_PREFIX, 0))
            elif number == 36 and b == 0x8E:
                self.bytes.append((0, 0, PLANE_PREFIX, 0))
            elif leads[b]:
                self.bytes.append((0, 0, LEAD, 0))
            else:
                self.bytes.append((b, NO_FORM, PLAIN, 0))
        folds = full_width_folds(number)
        check_full_width(number, encoding, folds)
        self.folds = folds + [(IDEOGRAPHIC_BLANK[number], BLANK)]
        self.kana = kana_forms(lambda ch: encode(ch, encoding)) if number in (1, 35) else None


class MixedPage(SingleBytePage):
    """An EBCDIC page mixing single-byte and double-byte (shifted) text."""

    def __init__(self, number: int, encoding: str):
        super().__init__(number, encoding, ebcdic=True)
        self.trail_ok = byte_ranges((0x40, 0xFE))
        self.folds = self.row_42_folds() + [((0x40, 0x40), BLANK)]
        has_kana = any(kind == KANA for _, _, kind, _ in self.bytes)
        self.kana = kana_forms(lambda ch: encode_dbcs(ch, encoding)) if has_kana else None

    def byte_class(self, b: int):
        if b == 0x0E:
            return (b, NO_FORM, SHIFT_OUT, 0)
        if b == 0x0F:
            return (b, NO_FORM, SHIFT_IN, 0)
        ch = self.chars[b]
        if not self.is_control(b) and ch is not None and 0xFF61 <= ord(ch) <= 0xFF9F:
            return (0, 0, KANA, ord(ch) - 0xFF61)
        if not self.is_control(b) and ch is not None and 0xFFA0 <= ord(ch) <= 0xFFDC:
            pair = encode_dbcs(wide_form(ch), self.encoding)
            return (pair[0], pair[1], PLAIN, 0)
        return super().byte_class(b)

    def letter_code(self, ch: str) -> int:
        raise SystemExit('page %d: single-byte letter U+%04X has no collision-free base' % (self.number, ord(ch)))

    def row_42_folds(self):
        folds = []
        for first, last in ((0xC1, 0xC9), (0xD1, 0xD9), (0xE2, 0xE9)):
            for t in range(first, last + 1):
                folds.append(((0x42, t), (t, UPPER)))
                folds.append(((0x42, t - 0x40), (t, LOWER)))
        folds += [((0x42, t), (t, DIGIT)) for t in range(0xF0, 0xFA)]
        for (lead, trail), (base, marker) in folds:
            ch = decode(bytes([0x0E, lead, trail, 0x0F]), self.encoding)
            if ch is None or unicodedata.normalize('NFKC', ch).upper() != decode_byte(base, self.encoding):
                raise SystemExit('page %d: row 42 %02X is not the full-width form of %02X' % (self.number, trail,
                                                                                            base))
        return folds


# ---------------------------------------------------------------------------
# UTF-8 (page 34).

def utf8(cp: int) -> bytes:
    return chr(cp).encode('utf-8')


def utf8_ascii_entry(b: int):
    if b < 0x20 or b == 0x7F:
        return (b, 0x21, NO_FORM)
    base, marker = ascii_form(chr(b), b)
    return (0x20, 0x20, SEPARATOR) if b == 0x20 else (0x21, base, marker)


SAME_LEAD_TABLES = (0xC3, 0xC4, 0xC6, 0xC7, 0xC8, 0xCE, 0xD0, 0xD2, 0xD3, 0xD7)
FULL_TABLES = (0xC5, 0xCF, 0xD1, 0xD5, 0xD6)


def cased_form(cp: int, partner_allowed):
    """(bytes of the base, marker) of a character in a case table."""
    ch = chr(cp)
    category = unicodedata.category(ch)
    if category in ('Lu', 'Lt', 'Ll'):
        upper = upper_partner(ch)
        base = upper if partner_allowed(upper) else ch
        return utf8(ord(base)), letter_marker(ch)
    if is_letter(ch) or category == 'Nd':
        return utf8(cp), CASELESS
    return None


def utf8_two_byte_entry(lead: int, trail: int):
    if lead < 0xC2:
        return (lead, trail, NO_FORM)
    cp = ((lead & 0x1F) << 6) | (trail & 0x3F)
    if lead in (0xC2, 0xCB):
        return (lead, trail, SYMBOL)
    if lead in (0xC9, 0xCC) or lead >= 0xD9:
        return (lead, trail, CASELESS)
    if lead in (0xCA, 0xCD):
        return (lead, trail, CASELESS if trail <= 0xAF else SYMBOL)
    if lead == 0xD4:
        return (lead, trail, UPPER)
    if lead == 0xD8:
        return (lead, trail, SYMBOL if trail <= 0x9F else CASELESS)

    def allowed(partner: str) -> bool:
        code = utf8(ord(partner))
        return len(code) == 2 and (lead in FULL_TABLES or code[0] == lead)

    form = cased_form(cp, allowed)
    if form is None:
        return (lead, trail, SYMBOL)
    code, marker = form
    return (code[0], code[1], marker)


E1_TABLE_ROWS = list(range(0x80, 0x88)) + list(range(0xB8, 0xC0))


def utf8_e1_entry(second: int, third: int):
    if 0x88 <= second <= 0xB7:
        return (second, third, CASELESS)
    cp = 0x1000 | ((second & 0x3F) << 6) | (third & 0x3F)

    def allowed(partner: str) -> bool:
        code = utf8(ord(partner))
        return len(code) == 3 and code[0] == 0xE1 and code[1] in E1_TABLE_ROWS

    form = cased_form(cp, allowed)
    if form is None:
        return (0xE1, second, third)
    code, marker = form
    return (code[1], code[2], marker)


# ---------------------------------------------------------------------------
# Output.

def c_bytes(values) -> str:
    return ', '.join('0x%02X' % v for v in values)


class Writer:
    def __init__(self):
        self.lines = []

    def array(self, decl: str, rows, per_line: int = 1):
        self.lines.append('%s = {' % decl)
        for i in range(0, len(rows), per_line):
            self.lines.append('    ' + ' '.join('{%s},' % c_bytes(r) for r in rows[i:i + per_line]))
        self.lines.append('};')
        self.lines.append('')

    def blocks(self, decl: str, blocks):
        """An array of two-level blocks, eight entries a line."""
        self.lines.append('%s = {' % decl)
        for block in blocks:
            self.lines.append('    {')
            for i in range(0, len(block), 8):
                self.lines.append('        ' + ' '.join('{%s},' % c_bytes(e) for e in block[i:i + 8]))
            self.lines.append('    },')
        self.lines += ['};', '']

    def flat(self, decl: str, values):
        self.lines.append('%s = {' % decl)
        for i in range(0, len(values), 16):
            self.lines.append('    ' + c_bytes(values[i:i + 16]) + ',')
        self.lines.append('};')
        self.lines.append('')


def fold_rows(folds):
    """The per-lead row index (1-based) and the 256-entry rows of the folds."""
    leads = sorted({lead for (lead, _), _ in folds})
    row_of_lead = [0] * 256
    rows = []
    for n, lead in enumerate(leads):
        row_of_lead[lead] = n + 1
        row = [(0, 0)] * 256
        for (l, trail), form in folds:
            if l == lead:
                row[trail] = form
        rows.append(row)
    return row_of_lead, rows


def kana_lines(decl: str, forms):
    """A KanaForms array: three three-byte forms per katakana."""
    def group(code: bytes):
        return '{%s}' % c_bytes(list(code) + [0] * (3 - len(code)))
    rows = ['    {%s},' % ', '.join(group(code) for code in row) for row in forms]
    return ['%s = {' % decl] + rows + ['};', '']


def ascii_codes(encoding):
    """The page's code of each ASCII character (0 where it has none)."""
    codes = []
    for c in range(128):
        raw = encode(chr(c), encoding)
        codes.append(raw[0] if raw is not None and len(raw) == 1 else 0)
    return codes


def write_page(w: Writer, number: int, page, encoding: str, ebcdic: bool):
    name = 'P%02d' % number
    w.array('constexpr ByteClass k%sBytes[256]' % name, page.bytes, 4)
    parts = {'bytes': 'k%sBytes' % name}
    if ebcdic:
        w.flat('constexpr uint8_t k%sRestore[256]' % name, page.restore())
        w.flat('constexpr uint8_t k%sAsciiCodes[128]' % name, ascii_codes(encoding))
        parts['restore'] = 'k%sRestore' % name
        parts['ascii_codes'] = 'k%sAsciiCodes' % name
    if hasattr(page, 'folds'):
        row_of_lead, rows = fold_rows(page.folds)
        w.flat('constexpr uint8_t k%sTrailOk[256]' % name, page.trail_ok)
        w.flat('constexpr uint8_t k%sFoldRowOfLead[256]' % name, row_of_lead)
        w.blocks('constexpr FoldRow k%sFoldRows[%d]' % (name, len(rows)), rows)
        parts.update(trail_ok='k%sTrailOk' % name, fold_row_of_lead='k%sFoldRowOfLead' % name,
                     fold_rows='k%sFoldRows' % name, fold_row_count=str(len(rows)))
    if getattr(page, 'kana', None):
        w.lines += kana_lines('constexpr KanaForms k%sKana[kKanaCount]' % name, page.kana)
        parts['kana'] = 'k%sKana' % name
    return parts


def main() -> None:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    if unicodedata.unidata_version != '14.0.0':
        raise SystemExit('the tables were generated from Unicode 14.0.0, not %s' % unicodedata.unidata_version)
    w = Writer()
    w.lines += ['// Generated by tools/gen_codepages.py from glibc iconv charts and Unicode %s. DO NOT EDIT.'
                % unicodedata.unidata_version, '']
    pages = {}
    sisters = {n: SingleBytePage(n, e, ebcdic=False) for n, e in ASCII_PAGES.items()}
    for n, page in sisters.items():
        pages[n] = write_page(w, n, page, page.encoding, ebcdic=False)
    raw = RawPage(RAW_PAGE[0], RAW_PAGE[1], ebcdic=False)
    pages[5] = write_page(w, 5, raw, RAW_PAGE[1], ebcdic=False)
    for n, (encoding, sister) in EBCDIC_PAGES.items():
        pages[n] = write_page(w, n, SingleBytePage(n, encoding, ebcdic=True, sister=sisters[sister]), encoding,
                              ebcdic=True)
    for n, encoding in MIXED_PAGES.items():
        pages[n] = write_page(w, n, MixedPage(n, encoding), encoding, ebcdic=True)
    for n, encoding in DBCS_PAGES.items():
        pages[n] = write_page(w, n, DbcsPage(n, encoding), encoding, ebcdic=False)

    w.array('constexpr uint8_t kUtf8Ascii[128][3]', [utf8_ascii_entry(b) for b in range(128)], 4)
    continuation = range(0x80, 0xC0)
    w.blocks('constexpr uint8_t kUtf8TwoByte[32][64][3]',
             [[utf8_two_byte_entry(lead, t) for t in continuation] for lead in range(0xC0, 0xE0)])
    w.blocks('constexpr uint8_t kUtf8E1[64][64][3]',
             [[utf8_e1_entry(second, t) for t in continuation] for second in continuation])
    w.lines += kana_lines('constexpr KanaForms kUtf8Kana[kKanaCount]', kana_forms(lambda ch: ch.encode('utf-8')))

    w.lines.append('constexpr PageTables kPageTableList[kPageSlots] = {')
    w.lines.append('    {},')
    for n in range(1, 37):
        p = pages.get(n, {})
        fields = ['nullptr' if key not in p else p[key]
                  for key in ('bytes', 'restore', 'ascii_codes', 'trail_ok', 'fold_row_of_lead', 'fold_rows')]
        fields.append(p.get('fold_row_count', '0'))
        fields.append(p.get('kana', 'nullptr'))
        w.lines.append('    {%s},  // %d' % (', '.join(fields), n))
    w.lines += ['};', '']
    (root / 'engine/text/code_page_tables.inc').write_text('\n'.join(w.lines), encoding='ascii')


if __name__ == '__main__':
    main()
