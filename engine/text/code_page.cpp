/*
 * Builds the constant description of every code page at compile time and serves look-ups into it.
 * Helpers fill a CodePageInfo per family: single-byte pages with blank 0x20, EBCDIC pages with
 * blank 0x40, and mixed EBCDIC and double-byte pages with a two-byte ideographic blank and
 * sentence end. UTF-8 is written out in full. codePageInfo indexes the table by page number
 * without checking the range.
 */
#include "text/code_page.h"

#include <array>

namespace ndx {
namespace {

constexpr CodePageInfo singleByte(CodePage n) {
    return {n, PageFamily::kSingleByte, TrimKind::kSingleByte, 2, 0x20, {}, 0, {}, false, false};
}

constexpr CodePageInfo ebcdicSingleByte(CodePage n) {
    return {n, PageFamily::kSingleByte, TrimKind::kEbcdic, 2, 0x40, {}, 0, {}, false, false};
}

// The DBCS blank 0x40 0x40 and the normalized stop (0x43, 0x41) are the same on all five mixed
// pages; only the two flags vary.
constexpr CodePageInfo ebcdicMixed(CodePage n, bool has_sentence_end, bool joins_hangul) {
    return {n,    PageFamily::kEbcdicMixed, TrimKind::kEbcdic, 2, 0x40, {0x40, 0x40}, 2, {0x43, 0x41},
            has_sentence_end, joins_hangul};
}

constexpr CodePageInfo doubleByte(CodePage n, uint8_t blank_lead, uint8_t blank_trail, uint8_t stop_lead,
                                  uint8_t stop_trail, bool joins_hangul) {
    // has_sentence_end follows from stop_lead, so page 3, given 0, 0, gets no sentence end.
    return {n,
            PageFamily::kDoubleByte,
            TrimKind::kIdeographic,
            2,
            0x20,
            {blank_lead, blank_trail},
            2,
            {stop_lead, stop_trail},
            stop_lead != 0,
            joins_hangul};
}

// Slot n describes page n, and slot 0 is zero-initialized, so the array has kLastCodePage + 1 = 37
// entries.
constexpr std::array<CodePageInfo, kLastCodePage + 1> kPages = {{
    {},
    doubleByte(1, 0x81, 0x40, 0x81, 0x42, false),  // Shift-JIS
    doubleByte(2, 0xA1, 0x40, 0xA1, 0x43, false),  // Big5
    doubleByte(3, 0xA1, 0xA1, 0, 0, true),         // Korean PC
    doubleByte(4, 0xA1, 0xA1, 0xA1, 0xA3, false),  // GB 2312
    singleByte(5),
    singleByte(6),
    singleByte(7),
    singleByte(8),
    doubleByte(9, 0xA1, 0xA1, 0xA1, 0xA3, false),  // GBK
    ebcdicMixed(10, true, false),
    ebcdicMixed(11, true, false),
    ebcdicMixed(12, true, false),
    ebcdicMixed(13, false, true),
    ebcdicMixed(14, true, false),
    ebcdicSingleByte(15),
    singleByte(16),
    singleByte(17),
    singleByte(18),
    singleByte(19),
    singleByte(20),
    singleByte(21),
    singleByte(22),
    singleByte(23),
    singleByte(24),
    ebcdicSingleByte(25),
    ebcdicSingleByte(26),
    ebcdicSingleByte(27),
    ebcdicSingleByte(28),
    ebcdicSingleByte(29),
    ebcdicSingleByte(30),
    ebcdicSingleByte(31),
    ebcdicSingleByte(32),
    ebcdicSingleByte(33),
    {34, PageFamily::kUtf8, TrimKind::kIdeographic, 3, 0x20, {0xE3, 0x80, 0x80}, 3, {0xE3, 0x80, 0x82}, true,
     true},
    doubleByte(35, 0xA1, 0xA1, 0xA1, 0xA3, false),  // Japanese EUC
    doubleByte(36, 0xA1, 0xA1, 0xA1, 0xA4, false),  // Chinese EUC (CNS)
}};

constexpr uint8_t kBlank2[2] = {0x20, marker::kSeparator};
constexpr uint8_t kBlank3[3] = {0x20, 0x20, marker::kSeparator};

}  // namespace

const CodePageInfo &codePageInfo(int codepage) { return kPages[static_cast<std::size_t>(codepage)]; }

// Any width other than 3 yields the two-byte blank.
const uint8_t *normalizedBlank(std::size_t width) { return width == 3 ? kBlank3 : kBlank2; }

}  // namespace ndx
