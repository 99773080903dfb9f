// Code pages and the normalized character.
//
// The text subsystem's interface, by header:
//   code_page.h        page numbers, families, widths, the normalized character
//   page_routines.h    per-page routines: normalize (kinds 1, 2), classify,
//                      unnormalize, to single byte, sentence end, Hangul
//                      boundary class and search variants
//   normalize.h        word normalization (flags, trimming) and its inverse
//   document.h         document normalization with the position map
//   position_map.h     source-to-normalized position map
//   separation.h       word runs and other runs
//   key_routines.h     case folding and key marks
//   page_ascii.h    a page's code of a special character; text descriptor
//   code_page_tables.h the generated tables (tools/gen_codepages.py)
//
// Every text reaches the engine as bytes of one of 36 code pages; nothing is
// converted to a common character set. Each page's routines (page_routines.h)
// turn its bytes into fixed-width normalized characters that compare byte
// for byte: width variants, letter case and blanks fold together.
//
// A normalized character is 2 bytes (3 for UTF-8, page 34). For width 2 it
// is a base byte followed by a marker byte:
//
// | marker      | meaning                         | base                         |
// |-------------|---------------------------------|------------------------------|
// | 0x01 / 0x02 | upper- / lower-case letter      | shared by both cases (ASCII  |
// |             | (0x01 also letters without case)| letters: the upper-case code)|
// | 0x03        | letter without case (UTF-8)     | compacted code               |
// | 0x04        | symbol                          | the byte itself              |
// | 0x05        | blank or separator              | 0x20 for every blank         |
// | 0x06        | digit                           | the ASCII digit              |
// | 0x09        | line end (document normalization)| unchanged                   |
// | 0xFF        | byte without a normalized form  | that byte; 0xFF when broken  |
// | 0x40-0xFE   | double-byte character, copied   | lead byte (marker = trail)   |
//
// Page 5 keeps its bytes 0x80-0xFF as (class, byte). UTF-8 characters are
// (0x21, base, marker) for ASCII, (lead, trail, marker) for two-byte
// sequences and mostly the sequence itself for three-byte ones.
#ifndef NDX_TEXT_CODE_PAGE_H
#define NDX_TEXT_CODE_PAGE_H

#include <cstddef>
#include <cstdint>

namespace ndx {

using CodePage = uint8_t;

inline constexpr int kFirstCodePage = 1;
inline constexpr int kLastCodePage = 36;
inline constexpr int kUtf8CodePage = 34;

constexpr bool isValidCodePage(int codepage) { return codepage >= kFirstCodePage && codepage <= kLastCodePage; }

// Marker bytes of normalized characters.
namespace marker {
inline constexpr uint8_t kUpper = 0x01;
inline constexpr uint8_t kLower = 0x02;
inline constexpr uint8_t kCaseless = 0x03;
inline constexpr uint8_t kSymbol = 0x04;
inline constexpr uint8_t kSeparator = 0x05;
inline constexpr uint8_t kDigit = 0x06;
inline constexpr uint8_t kLineEnd = 0x09;
inline constexpr uint8_t kNoForm = 0xFF;
}  // namespace marker

inline constexpr std::size_t kMaxCharWidth = 3;

// Which routines serve a page.
enum class PageFamily : uint8_t {
    kSingleByte,    // 5-8, 16-24 (ASCII based) and 15, 25-33 (EBCDIC)
    kDoubleByte,    // 1-4, 9, 35, 36: PC and EUC double-byte pages
    kEbcdicMixed,   // 10-14: EBCDIC single-byte text with shifted DBCS
    kUtf8,          // 34
};

// Which bytes word trimming steps over.
enum class TrimKind : uint8_t {
    kSingleByte,    // bytes up to 0x20 (5-8, 16-24)
    kIdeographic,   // and the page's ideographic blank (1-4, 9, 34-36)
    kEbcdic,        // bytes up to 0x40 and 0xFF, and 0x40 0x40 inside DBCS (10-15, 25-33)
};

struct CodePageInfo {
    CodePage number;
    PageFamily family;
    TrimKind trim;
    uint8_t width;                      // bytes of one normalized character
    uint8_t blank;                      // the one-byte blank: 0x20 or 0x40
    uint8_t ideographic_blank[3];       // source bytes of the double-width blank
    uint8_t ideographic_blank_length;   // 0 when the page has none in its text
    uint8_t sentence_end[3];            // normalized ideographic full stop
    bool has_sentence_end;
    bool joins_hangul;                  // pages 3, 13, 34
};

// The description of a page 1-36. The number must have been checked.
const CodePageInfo &codePageInfo(int codepage);

inline std::size_t charWidth(int codepage) { return codePageInfo(codepage).width; }

// The normalized blank of a width: 0x20 0x05, or 0x20 0x20 0x05.
const uint8_t *normalizedBlank(std::size_t width);

// Two normalized characters of a width (2 or 3) are equal.
inline bool sameChar(const uint8_t *a, const uint8_t *b, std::size_t width) {
    return a[0] == b[0] && a[1] == b[1] && (width == 2 || a[2] == b[2]);
}

inline bool isNormalizedBlank(const uint8_t *ch, std::size_t width) {
    return ch[0] == 0x20 && ch[width - 1] == marker::kSeparator && (width == 2 || ch[1] == 0x20);
}

}  // namespace ndx

#endif  // NDX_TEXT_CODE_PAGE_H
