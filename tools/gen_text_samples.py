#!/usr/bin/env python3
"""Writes engine/text/testdata/page_NN.txt: a small multi-line sample text in
the encoding of each code page 1-36 (tools/gen_codepages.py names them),
produced through glibc iconv. Characters an encoding lacks are left out.

Usage: tools/gen_text_samples.py [repository root]
"""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import gen_codepages as cp  # noqa: E402

COMMON = ['Sefira 2024: full-text search, v1.2! (#1 @home $5 "quoted" 50%)',
          '  \tleading and trailing blanks\t  ',
          'A line that ends with a full stop.', 'Next line starts here']
JAPANESE = ['日本語のテキスト。検索エンジン', 'ｶﾞｷﾞｸﾞ ﾊﾟﾋﾟ ｳﾞ ｱｲｳｴｵ｡', 'ＡＢＣａｂｃ１２３　全角', 'ｶ', 'ﾞで始まる行']
TRADITIONAL = ['中文全文檢索。資料庫', 'ＡＢＣａｂｃ　１２３']
SIMPLIFIED = ['中文全文检索。数据库', 'ＡＢＣａｂｃ　１２３']
KOREAN = ['한국어 문서 검색 시스템', '가 나  다　라', 'ABC 한글']
SCRIPTS = {
    'latin1': ['Ça déjà vu — Øresund, straße, ÆØÅ æøå ÿ', 'Ïñtërnâtiônàlizætiøn'],
    'latin2': ['Zażółć gęślą jaźń, Příliš žluťoučký kůň'],
    'cyrillic': ['Съешь же ещё этих мягких французских булок, да выпей чаю'],
    'greek': ['Ξεσκεπάζω την ψυχοφθόρα βδελυγμία. ΆΈΉ ς'],
    'turkish': ['Pijamalı hasta yağız şoföre çabucak güvendi. İı'],
    'hebrew': ['עטלף אבק נס דרך מזגן שהתפוצץ כי חם'],
    'arabic': ['نص حكيم له سر قاطع وذو شأن عظيم'],
    'baltic': ['Įlinkdama fechtuotojo špaga sublykčiojusi pragręžė'],
    'vietnamese': ['Tiếng Việt có dấu, chữ Quốc ngữ'],
    'thai': ['เป็นมนุษย์สุดประเสริฐเลิศคุณค่า ๑๒๓'],
}
PAGES = {
    1: ('CP932', JAPANESE), 2: ('CP950', TRADITIONAL), 3: ('CP949', KOREAN), 4: ('EUC-CN', SIMPLIFIED),
    5: ('IBM850', SCRIPTS['latin1']), 6: ('IBM850', SCRIPTS['latin1']), 7: ('ISO-8859-1', SCRIPTS['latin1']),
    8: ('CP1252', SCRIPTS['latin1']), 9: ('GBK', SIMPLIFIED), 10: ('IBM930', JAPANESE), 11: ('IBM939', JAPANESE),
    12: ('IBM937', TRADITIONAL), 13: ('IBM933', KOREAN + ['ﾡﾢﾣ']), 14: ('IBM1371', TRADITIONAL),
    15: ('IBM500', SCRIPTS['latin1']), 16: ('CP1250', SCRIPTS['latin2']), 17: ('CP1251', SCRIPTS['cyrillic']),
    18: ('CP1253', SCRIPTS['greek']), 19: ('CP1254', SCRIPTS['turkish']), 20: ('CP1255', SCRIPTS['hebrew']),
    21: ('CP1256', SCRIPTS['arabic']), 22: ('CP1257', SCRIPTS['baltic']), 23: ('CP1258', SCRIPTS['vietnamese']),
    24: ('CP874', SCRIPTS['thai']), 25: ('IBM037', SCRIPTS['latin1']), 26: ('IBM870', SCRIPTS['latin2']),
    27: ('IBM1025', SCRIPTS['cyrillic']), 28: ('IBM1026', SCRIPTS['turkish']), 29: ('IBM875', SCRIPTS['greek']),
    30: ('IBM424', SCRIPTS['hebrew']), 31: ('IBM1112', SCRIPTS['baltic']), 32: ('IBM1160', SCRIPTS['thai']),
    33: ('IBM278', SCRIPTS['latin1']),
    34: ('UTF-8', JAPANESE + KOREAN + TRADITIONAL + [line for lines in SCRIPTS.values() for line in lines]),
    35: ('EUC-JP', JAPANESE), 36: ('EUC-TW', TRADITIONAL),
}


def encode_line(line: str, encoding: str) -> bytes:
    kept = ''.join(ch for ch in line if cp.encode(ch, encoding) is not None)
    encoded = cp.encode(kept, encoding)
    if encoded is None:
        raise SystemExit('%s cannot encode %r' % (encoding, kept))
    return encoded


def main() -> None:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    out_dir = root / 'engine/text/testdata'
    out_dir.mkdir(exist_ok=True)
    for number, (encoding, lines) in PAGES.items():
        newline = cp.encode('\n', encoding)
        text = newline.join(encode_line(line, encoding) for line in COMMON + lines) + newline
        (out_dir / ('page_%02d.txt' % number)).write_bytes(text)


if __name__ == '__main__':
    main()
