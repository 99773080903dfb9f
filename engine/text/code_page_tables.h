// The generated normalization tables of the 36 code pages.
//
// tools/gen_codepages.py writes their contents into code_page_tables.inc
// from the glibc iconv charts and Python's Unicode data; its header names the
// encoding behind every page number. Stored indexes depend on every byte
// here, so the tables never change once written (table_checksum_test.cpp
// pins them).
//
// A page's single-byte layer is a ByteClass per byte value:
//
// | kind              | byte starts                       | base, marker used  |
// |-------------------|-----------------------------------|--------------------|
// | kPlain            | a one-byte character              | its normalized pair|
// | kControl          | a control byte                    | (byte, 0xFF)       |
// | kLead             | a double-byte character           | -                  |
// | kKana             | a half-width katakana (aux: index | -                  |
// |                   | from U+FF61, see KanaForms)       |                    |
// | kKanaPrefix       | EUC 0x8E + half-width katakana    | -                  |
// | kThreeBytePrefix  | EUC 0x8F + two bytes              | -                  |
// | kPlanePrefix      | CNS EUC 0x8E + plane + two bytes  | -                  |
// | kShiftOut/In      | EBCDIC shift into / out of DBCS   | -                  |
#ifndef NDX_TEXT_CODE_PAGE_TABLES_H
#define NDX_TEXT_CODE_PAGE_TABLES_H

#include <cstddef>
#include <cstdint>

namespace ndx::tables {

enum ByteKind : uint8_t {
    kPlain = 0,
    kControl = 1,
    kLead = 2,
    kKana = 3,
    kKanaPrefix = 4,
    kThreeBytePrefix = 5,
    kPlanePrefix = 6,
    kShiftOut = 7,
    kShiftIn = 8,
};

struct ByteClass {
    uint8_t base;
    uint8_t marker;
    uint8_t kind;  // ByteKind
    uint8_t aux;   // katakana index for kKana
};

// Full-width forms of one half-width katakana (U+FF61 + index), alone, with
// an absorbed voiced sound mark and with an absorbed semi-voiced sound mark,
// each in the page's own double-byte code (three bytes in UTF-8, else two
// and a zero). A form whose first byte is 0 does not exist.
struct KanaForms {
    uint8_t plain[3];
    uint8_t voiced[3];
    uint8_t semi_voiced[3];
};
inline constexpr std::size_t kKanaCount = 63;
inline constexpr uint8_t kVoicedMarkIndex = 0x3D;      // U+FF9E
inline constexpr uint8_t kSemiVoicedMarkIndex = 0x3E;  // U+FF9F

// The normalized pairs of the double-byte characters that fold (full-width
// letters and digits, the ideographic blank), one 256-entry row per lead
// byte, indexed by the trail byte; (0, 0) means the character is copied.
using FoldRow = uint8_t[256][2];

struct PageTables {
    const ByteClass *bytes;            // 256 entries
    const uint8_t *restore;            // EBCDIC: the byte a letter, digit or blank base unnormalizes to
    const uint8_t *ascii_codes;        // EBCDIC: the page's code of each ASCII character, 0 if none
    const uint8_t *trail_ok;           // double-byte pages: 1 for a valid trail byte
    const uint8_t *fold_row_of_lead;   // double-byte pages: 0, or 1 + the index of the lead's FoldRow
    const FoldRow *fold_rows;
    std::size_t fold_row_count;
    const KanaForms *kana;             // pages with half-width katakana
};

inline constexpr std::size_t kPageSlots = 37;  // index 0 unused, pages 1-36

// Tables of UTF-8 (page 34): one- and two-byte sequences, three-byte
// sequences led by 0xE1 (second and third byte), half-width katakana.
struct Utf8Tables {
    const uint8_t (*ascii)[3];             // 128 entries
    const uint8_t (*two_byte)[64][3];      // lead 0xC0-0xDF, trail 0x80-0xBF
    const uint8_t (*e1)[64][3];            // second 0x80-0xBF, third 0x80-0xBF
    const KanaForms *kana;
};

// The tables of a page 1-36 (page 34 uses utf8Tables()).
const PageTables &pageTables(int codepage);
const Utf8Tables &utf8Tables();

}  // namespace ndx::tables

#endif  // NDX_TEXT_CODE_PAGE_TABLES_H
