/*
 * Implements the per-page character routines that normalization is built on. normalizeChars and
 * classifyChar index kRoutines, a table built at compile time from routinesForPage. They run
 * either the shared decode loop runNormalize or the one-character runClassify, with the page's
 * codec and Hangul rule. unnormalizeChars instead switches on the page family and writes bytes
 * through ByteWriter, and each writer turns a false return at capacity into kAreaFull.
 * toSingleByte inverts normalization by normalizing candidate bytes one at a time, and the Hangul
 * helpers choose their rule through withHangulRule.
 */
#include "text/page_routines.h"

#include <array>
#include <cstring>

#include "text/char_codecs.h"

namespace ndx {
namespace {

using codec::byteOf;
using codec::Decoded;
using codec::DecodeContext;

// The normalization loop shared by every page: decode, join Hangul, keep the
// position map, append. The output position lives in locals: stores through
// byte pointers would otherwise force the compiler to reload it.
template <class Codec, class Hangul>
RoutineResult runNormalize(const Codec &codec, const NormalizeArgs &args, OutputArea &out) {
    // Every normalized character of the page is exactly w bytes, so the output grows in steps of
    // w.
    constexpr std::size_t w = Codec::kWidth;
    const uint8_t *p = args.source.data();
    const uint8_t *const begin = p;
    const uint8_t *const end = p + args.source.size();
    uint8_t *const base = out.data;
    uint8_t *dst = base + out.length;
    uint8_t *const dst_end = base + out.capacity;
    // decode reads at p and moves p past the bytes it used. The context gives it the source end,
    // the controls flag, the caller's shift state (false when no pointer is given) and the next
    // segment.
    DecodeContext ctx{end, args.controls_as_blanks, args.dbcs != nullptr && *args.dbcs, args.next};
    const bool join = Hangul::kJoins && args.kind == NormalizeKind::kJoinHangul;
    PositionMap *const map = args.map;
    // The map asks for source offsets one at a time: nextSource names the next one, and reach
    // records the output length there before that character is decoded. Without a map the
    // threshold is PositionMap::kNone.
    std::size_t next_source = map != nullptr ? map->nextSource() : PositionMap::kNone;
    uint8_t *after_hangul = nullptr;  // output end after a syllable followed by blanks only
    RoutineResult result = RoutineResult::kOk;
    uint8_t ch[kMaxCharWidth];
    while (p < end) {
        // Offsets count from map_offset, so a text passed in segments maps to positions in the
        // whole text.
        const std::size_t source = args.map_offset + static_cast<std::size_t>(p - begin);
        if (source >= next_source) {
            map->reach(source, static_cast<std::size_t>(dst - base));
            next_source = map->nextSource();
        }
        const Decoded decoded = codec.decode(p, ctx, ch);
        // A shift byte only flips ctx.dbcs. decode has already moved p past it, and nothing is
        // written.
        if (decoded == Decoded::kShift) continue;
        bool syllable = false;
        if constexpr (Hangul::kJoins) {
            syllable = join && Hangul::isSyllable(ch);
            // Page 3 example, with the header's shift of -0x60. For source b0 a1, blank, b3 aa,
            // the loop writes b0 a1 and sets after_hangul, then writes the blank and keeps
            // after_hangul. On the next syllable dst is two bytes further, so it rewinds over the
            // blank, tells the map and writes 53 aa. When nothing was written since the syllable,
            // after_hangul equals dst and no shift happens.
            if (syllable && after_hangul != nullptr && after_hangul != dst) {
                dst = after_hangul;
                if (map != nullptr) map->pullBack(static_cast<std::size_t>(dst - base));
                Hangul::shift(ch);
            }
        }
        // The room check follows the rewind, so dropped blanks free space first. On kAreaFull the
        // decoded character is not written, and out.length below counts only whole characters.
        if (static_cast<std::size_t>(dst_end - dst) < w) {
            result = RoutineResult::kAreaFull;
            break;
        }
        std::memcpy(dst, ch, w);
        dst += w;
        if constexpr (Hangul::kJoins) {
            // Only a syllable arms the join and only a non-blank clears it, so any number of
            // blanks between two syllables is dropped.
            if (syllable) {
                after_hangul = dst;
            } else if (decoded != Decoded::kBlank) {
                after_hangul = nullptr;
            }
        }
    }
    // The length is stored once, here, on both kOk and kAreaFull.
    out.length = static_cast<std::size_t>(dst - base);
    // The shift state is handed back so that the next segment starts in it.
    if (args.dbcs != nullptr) *args.dbcs = ctx.dbcs;
    return result;
}

// Decodes the one character at pos, and its length is how far decode moved p, so a half-width
// katakana with its sound mark counts as one character. Shift bytes and blanks are known from the
// decode result; everything else is classed from the normalized bytes.
template <class Codec>
CharClass runClassify(const Codec &codec, std::span<const uint8_t> text, std::size_t pos, bool controls_as_blanks,
                      bool *dbcs, NextSegment *next) {
    const uint8_t *p = text.data() + pos;
    const uint8_t *const start = p;
    DecodeContext ctx{text.data() + text.size(), controls_as_blanks, dbcs != nullptr && *dbcs, next};
    uint8_t ch[kMaxCharWidth];
    const Decoded decoded = codec.decode(p, ctx, ch);
    if (dbcs != nullptr) *dbcs = ctx.dbcs;
    const char letter = decoded == Decoded::kShift   ? 'S'
                        : decoded == Decoded::kBlank ? 'B'
                                                     : classOfNormalized(ch, Codec::kWidth);
    return {letter, static_cast<std::size_t>(p - start)};
}

// ---------------------------------------------------------------------------
// Unnormalization.

class ByteWriter {
public:
    // Appends to an OutputArea one byte at a time. put returns false instead of writing at
    // capacity, and the multi-byte forms stop at the first refusal, leaving the earlier bytes of
    // that character written.
    explicit ByteWriter(OutputArea &out) : out_(out) {}
    bool put(uint8_t b) {
        if (out_.length >= out_.capacity) return false;
        out_.data[out_.length++] = b;
        return true;
    }
    bool put(uint8_t a, uint8_t b) { return put(a) && put(b); }
    bool put(uint8_t a, uint8_t b, uint8_t c) { return put(a) && put(b) && put(c); }

private:
    OutputArea &out_;
};

// A normalized blank, or a character whose marker is upper-case, lower-case, caseless letter or
// digit, may be restored through the page's restore table.
bool isRestorable(const uint8_t *ch) {
    const uint8_t m = ch[1];
    return m == marker::kUpper || m == marker::kLower || m == marker::kCaseless || m == marker::kDigit ||
           isNormalizedBlank(ch, 2);
}

// The byte of one single-byte character: the restored EBCDIC letter, digit
// or blank; the kept byte of page 5 and of controls; else the base.
uint8_t singleByteOf(const tables::PageTables &t, const uint8_t *ch) {
    // A zero entry in the restore table means there is no restored byte, so the normalized base is
    // used.
    if (t.restore != nullptr && isRestorable(ch) && t.restore[ch[0]] != 0) return t.restore[ch[0]];
    // Controls below 0x20 carry their source byte in the marker position unless it holds kNoForm.
    if (ch[0] < 0x20 && ch[1] != marker::kNoForm) return ch[1];
    return ch[0];
}

// A second byte of 0x20 or more, other than kNoForm, is a real trail byte; smaller values are
// markers of single-byte characters.
bool isTrailMarker(uint8_t m) { return m >= 0x20 && m != marker::kNoForm; }

RoutineResult unnormalizeSingleByte(int codepage, std::span<const uint8_t> text, OutputArea &out) {
    const tables::PageTables &t = tables::pageTables(codepage);
    ByteWriter writer(out);
    // Normalized characters are two bytes here, and an odd last byte is ignored.
    for (std::size_t i = 0; i + 2 <= text.size(); i += 2) {
        if (!writer.put(singleByteOf(t, &text[i]))) return RoutineResult::kAreaFull;
    }
    return RoutineResult::kOk;
}

bool isEucLow(uint8_t b) { return b >= 0x41 && b <= 0x9E; }
bool isEucHigh(uint8_t b) { return b >= 0xA1 && b <= 0xFE; }

// The source bytes of one character of a PC or EUC page.
bool putDoubleByteChar(int codepage, const uint8_t *ch, ByteWriter &writer) {
    const uint8_t b0 = ch[0];
    const uint8_t b1 = ch[1];
    // Page 35: a pair with b0 in 0x41-0x9E and b1 in 0xA1-0xFE came from a three-byte 0x8F
    // character, so 0x60 is added back to b0; for example, 41 a1 gives 8f a1 a1.
    if (codepage == 35 && isEucLow(b0) && isEucHigh(b1)) return writer.put(0x8F, byteOf(b0 + 0x60), b1);
    // Page 36: the byte ranges of the pair pick the plane written back (low/high 0xA2, low/low
    // 0xA3, high/low 0xA4), and 0x60 is added back to each low byte.
    if (codepage == 36 && isEucLow(b0) && isEucHigh(b1)) {
        return writer.put(0x8E, 0xA2) && writer.put(byteOf(b0 + 0x60), b1);
    }
    if (codepage == 36 && isEucLow(b0) && isEucLow(b1)) {
        return writer.put(0x8E, 0xA3) && writer.put(byteOf(b0 + 0x60), byteOf(b1 + 0x60));
    }
    if (codepage == 36 && isEucHigh(b0) && isEucLow(b1)) {
        return writer.put(0x8E, 0xA4) && writer.put(b0, byteOf(b1 + 0x60));
    }
    // Anything else is a two-byte character when b1 is a trail byte, and the single byte b0
    // otherwise.
    return isTrailMarker(b1) ? writer.put(b0, b1) : writer.put(b0);
}

RoutineResult unnormalizeDoubleByte(int codepage, std::span<const uint8_t> text, bool keep_hangul_blanks,
                                    OutputArea &out) {
    ByteWriter writer(out);
    for (std::size_t i = 0; i + 2 <= text.size(); i += 2) {
        uint8_t ch[2] = {text[i], text[i + 1]};
        bool ok = true;
        // A shifted page 3 syllable stood after a dropped blank. It is unshifted, and unless
        // blanks were kept a 0x20 is written before it.
        if (codepage == 3 && codec::KoreanPcHangul::isShifted(ch)) {
            codec::KoreanPcHangul::unshift(ch);
            if (!keep_hangul_blanks) ok = writer.put(0x20);
        }
        if (!ok || !putDoubleByteChar(codepage, ch, writer)) return RoutineResult::kAreaFull;
    }
    return RoutineResult::kOk;
}

// EBCDIC mixed pages: which normalized characters are written in DBCS.
bool isEbcdicLetterCode(uint8_t b) {
    // The EBCDIC codes of A-I, J-R and S-Z.
    return (b >= 0xC1 && b <= 0xC9) || (b >= 0xD1 && b <= 0xD9) || (b >= 0xE2 && b <= 0xE9);
}

// Letters and digits whose first byte is an EBCDIC letter or digit code are written back in DBCS
// as 0x42 followed by that code.
bool isRow42Fold(const uint8_t *ch) {
    const uint8_t m = ch[1];
    return ((m == marker::kUpper || m == marker::kLower) && isEbcdicLetterCode(ch[0])) ||
           (m == marker::kDigit && ch[0] >= 0xF0 && ch[0] <= 0xF9);
}

class ShiftWriter {
public:
    // enter writes kShiftOut when switching into DBCS and kShiftIn when leaving it, and nothing
    // when the state already matches. The start state is the caller's.
    ShiftWriter(ByteWriter &writer, bool dbcs) : writer_(writer), dbcs_(dbcs) {}
    bool enter(bool dbcs) {
        if (dbcs == dbcs_) return true;
        dbcs_ = dbcs;
        return writer_.put(dbcs ? codec::EbcdicMixedCodec::kShiftOut : codec::EbcdicMixedCodec::kShiftIn);
    }
    bool dbcs() const { return dbcs_; }

private:
    ByteWriter &writer_;
    bool dbcs_;
};

bool putEbcdicMixedChar(int codepage, const tables::PageTables &t, const uint8_t *normalized,
                        bool keep_hangul_blanks, ByteWriter &writer, ShiftWriter &shift) {
    uint8_t ch[2] = {normalized[0], normalized[1]};
    // Blanks leave the shift state as it is: 40 40 inside DBCS, 40 outside.
    if (isNormalizedBlank(ch, 2)) return shift.dbcs() ? writer.put(0x40, 0x40) : writer.put(0x40);
    if (codepage == 13 && codec::KoreanEbcdicHangul::isShifted(ch)) {
        codec::KoreanEbcdicHangul::unshift(ch);
        // A shifted page 13 syllable needs DBCS, and unless blanks were kept it also needs a DBCS
        // blank 40 40 before the unshifted syllable.
        if (!shift.enter(true) || (!keep_hangul_blanks && !writer.put(0x40, 0x40))) return false;
        return writer.put(ch[0], ch[1]);
    }
    if (isRow42Fold(ch)) return shift.enter(true) && writer.put(0x42, ch[0]);
    // Any other character with a real trail byte is written as a DBCS pair.
    if (isTrailMarker(ch[1])) return shift.enter(true) && writer.put(ch[0], ch[1]);
    // The rest are single bytes, restored as on single-byte pages, after switching to SBCS.
    return shift.enter(false) && writer.put(singleByteOf(t, ch));
}

RoutineResult unnormalizeEbcdicMixed(int codepage, std::span<const uint8_t> text, bool keep_hangul_blanks,
                                     OutputArea &out, bool *dbcs) {
    const tables::PageTables &t = tables::pageTables(codepage);
    ByteWriter writer(out);
    ShiftWriter shift(writer, dbcs != nullptr && *dbcs);
    RoutineResult result = RoutineResult::kOk;
    for (std::size_t i = 0; i + 2 <= text.size(); i += 2) {
        if (!putEbcdicMixedChar(codepage, t, &text[i], keep_hangul_blanks, writer, shift)) {
            result = RoutineResult::kAreaFull;
            break;
        }
    }
    // The state is stored even after kAreaFull, so the caller knows which shift bytes were
    // written.
    if (dbcs != nullptr) *dbcs = shift.dbcs();
    return result;
}

// The UTF-8 bytes of one normalized character of page 34.
bool putUtf8Char(const uint8_t *normalized, bool keep_hangul_blanks, ByteWriter &writer) {
    // A copy, because unshifting a Hangul syllable changes its first byte.
    uint8_t ch[3] = {normalized[0], normalized[1], normalized[2]};
    const uint8_t b0 = ch[0];
    const uint8_t b1 = ch[1];
    const uint8_t b2 = ch[2];
    if (isNormalizedBlank(ch, 3)) return writer.put(0x20);
    if (b2 == marker::kNoForm) return writer.put(b0);  // control byte or broken byte
    // A lead of 0x21 marks an ASCII character kept in b1, as in 21 41 01 for 'A'.
    if (b0 == 0x21) return writer.put(b1);
    if (codec::Utf8Hangul::isShifted(ch)) {
        codec::Utf8Hangul::unshift(ch);
        if (!keep_hangul_blanks && !writer.put(0x20)) return false;
        return writer.put(ch[0], b1, b2);
    }
    // Leads 0x2C-0x37 stand for three-byte characters starting EF: b0 + 0x80 gives the second byte
    // (0x2C becomes AC) and b1 the third.
    if (b0 >= 0x2C && b0 <= 0x37) return writer.put(0xEF, byteOf(b0 + 0x80), b1);
    // Leads 0x60-0x7F stand for E0 characters, whose second byte is b0 + 0x40.
    if (b0 >= 0x60 && b0 <= 0x7F) return writer.put(0xE0, byteOf(b0 + 0x40), b1);
    // Leads 0x80-0xBF stand for E1 characters, with b0 kept as the second byte.
    if (b0 >= 0x80 && b0 <= 0xBF) return writer.put(0xE1, b0, b1);
    // Leads 0xC2-0xDF are two-byte UTF-8 characters, written as they are.
    if (b0 >= 0xC2 && b0 <= 0xDF) return writer.put(b0, b1);
    // Everything else, such as the ideograph e6 97 a5, is written as its three bytes.
    return writer.put(b0, b1, b2);
}

RoutineResult unnormalizeUtf8(std::span<const uint8_t> text, bool keep_hangul_blanks, OutputArea &out) {
    ByteWriter writer(out);
    // Normalized page 34 characters are three bytes, and leftover bytes at the end are ignored.
    for (std::size_t i = 0; i + 3 <= text.size(); i += 3) {
        if (!putUtf8Char(&text[i], keep_hangul_blanks, writer)) return RoutineResult::kAreaFull;
    }
    return RoutineResult::kOk;
}

// ---------------------------------------------------------------------------
// The dispatch tables, one entry per page.

struct PageRoutines {
    // Both functions take the page number, so one template instance serves every page that shares
    // a codec.
    RoutineResult (*normalize)(int codepage, const NormalizeArgs &args, OutputArea &out);
    CharClass (*classify)(int codepage, std::span<const uint8_t> text, std::size_t pos, bool controls_as_blanks,
                          bool *dbcs, NextSegment *next);
};

template <class Codec, class Hangul>
RoutineResult normalizeFor(int codepage, const NormalizeArgs &args, OutputArea &out) {
    // The UTF-8 codec is built without page tables; every other codec is built from its page's
    // tables on each call.
    if constexpr (Codec::kWidth == 3) {
        return runNormalize<Codec, Hangul>(Codec(), args, out);
    } else {
        return runNormalize<Codec, Hangul>(Codec(tables::pageTables(codepage)), args, out);
    }
}

template <class Codec>
CharClass classifyFor(int codepage, std::span<const uint8_t> text, std::size_t pos, bool controls_as_blanks,
                      bool *dbcs, NextSegment *next) {
    if constexpr (Codec::kWidth == 3) {
        return runClassify(Codec(), text, pos, controls_as_blanks, dbcs, next);
    } else {
        return runClassify(Codec(tables::pageTables(codepage)), text, pos, controls_as_blanks, dbcs, next);
    }
}

template <class Codec, class Hangul = codec::NoHangul>
constexpr PageRoutines routinesOf() {
    return {normalizeFor<Codec, Hangul>, classifyFor<Codec>};
}

// Pages 3, 13 and UTF-8 are tested before the ranges that contain them, because only they join
// Hangul. Pages 10-14 are EBCDIC mixed; pages up to 4, page 9 and pages from 35 on are
// double-byte; all others are single-byte.
constexpr PageRoutines routinesForPage(int codepage) {
    if (codepage == 3) return routinesOf<codec::DoubleByteCodec, codec::KoreanPcHangul>();
    if (codepage == 13) return routinesOf<codec::EbcdicMixedCodec, codec::KoreanEbcdicHangul>();
    if (codepage == kUtf8CodePage) return routinesOf<codec::Utf8Codec, codec::Utf8Hangul>();
    if (codepage >= 10 && codepage <= 14) return routinesOf<codec::EbcdicMixedCodec>();
    if (codepage <= 4 || codepage == 9 || codepage >= 35) return routinesOf<codec::DoubleByteCodec>();
    return routinesOf<codec::SingleByteCodec>();
}

// Only kFirstCodePage to kLastCodePage are filled; lower entries stay value-initialized, with null
// function pointers.
constexpr std::array<PageRoutines, kLastCodePage + 1> makeRoutineTable() {
    std::array<PageRoutines, kLastCodePage + 1> table{};
    for (int cp = kFirstCodePage; cp <= kLastCodePage; ++cp) table[static_cast<std::size_t>(cp)] = routinesForPage(cp);
    return table;
}

constexpr std::array<PageRoutines, kLastCodePage + 1> kRoutines = makeRoutineTable();

const PageRoutines &routines(int codepage) { return kRoutines[static_cast<std::size_t>(codepage)]; }

// Calls f with the Hangul rule of a joining page.
template <class F>
auto withHangulRule(int codepage, F f) {
    // Each branch calls f with a different rule type, so the lambda is instantiated once per rule
    // and all of them must return the same type.
    if (codepage == 3) return f(codec::KoreanPcHangul{});
    if (codepage == 13) return f(codec::KoreanEbcdicHangul{});
    if (codepage == kUtf8CodePage) return f(codec::Utf8Hangul{});
    return f(codec::NoHangul{});
}

}  // namespace

RoutineResult normalizeChars(int codepage, const NormalizeArgs &args, OutputArea &out) {
    return routines(codepage).normalize(codepage, args, out);
}

CharClass classifyChar(int codepage, std::span<const uint8_t> text, std::size_t pos, bool controls_as_blanks,
                       bool *dbcs, NextSegment *next) {
    return routines(codepage).classify(codepage, text, pos, controls_as_blanks, dbcs, next);
}

// Blanks are checked first, before the marker byte decides the class.
char classOfNormalized(const uint8_t *ch, std::size_t width) {
    if (isNormalizedBlank(ch, width)) return 'B';
    const uint8_t m = ch[width - 1];
    if (m == marker::kUpper || m == marker::kLower || m == marker::kCaseless) return 'A';
    if (m == marker::kDigit) return 'N';
    // Page 5 keeps its letters 0x80-0xFF as (0x01, byte).
    if (width == 2 && ch[0] == marker::kUpper && ch[1] >= 0x80 && ch[1] != marker::kNoForm) return 'A';
    return 'O';
}

RoutineResult unnormalizeChars(int codepage, std::span<const uint8_t> normalized, bool keep_hangul_blanks,
                               OutputArea &out, bool *dbcs) {
    switch (codePageInfo(codepage).family) {
        case PageFamily::kSingleByte:
            return unnormalizeSingleByte(codepage, normalized, out);
        case PageFamily::kDoubleByte:
            return unnormalizeDoubleByte(codepage, normalized, keep_hangul_blanks, out);
        case PageFamily::kEbcdicMixed:
            return unnormalizeEbcdicMixed(codepage, normalized, keep_hangul_blanks, out, dbcs);
        case PageFamily::kUtf8:
            return unnormalizeUtf8(normalized, keep_hangul_blanks, out);
    }
    // Reached only for a family value outside the four cases.
    return RoutineResult::kOk;
}

uint8_t toSingleByte(int codepage, const uint8_t *ch) {
    const std::size_t width = charWidth(codepage);
    // Tries each byte from 0x20 to 0xFF on its own and returns the first whose normalized form is
    // exactly one character equal to ch; on page 1, 81 49 yields 0x21. Bytes below 0x20 are never
    // returned, and 0 means none matched.
    for (int b = 0x20; b <= 0xFF; ++b) {
        const uint8_t byte = byteOf(b);
        uint8_t normalized[kMaxCharWidth];
        OutputArea out{normalized, width};
        // Default arguments give no shift state, so on EBCDIC mixed pages only single-byte codes
        // can match. A shift byte gives no output and fails the length check.
        NormalizeArgs args;
        args.source = std::span<const uint8_t>(&byte, 1);
        normalizeChars(codepage, args, out);
        if (out.length == width && normalized[width - 1] != marker::kNoForm && sameChar(normalized, ch, width)) {
            return byte;
        }
    }
    return 0;
}

bool isSentenceEnd(int codepage, const uint8_t *ch) {
    const CodePageInfo &info = codePageInfo(codepage);
    // Pages without a sentence end never match.
    return info.has_sentence_end && sameChar(ch, info.sentence_end, info.width);
}

char hangulBoundaryClass(int codepage, std::span<const uint8_t> word, std::size_t pos) {
    const std::size_t width = charWidth(codepage);
    return withHangulRule(codepage, [&](auto rule) {
        const uint8_t *ch = word.data() + pos;
        // Order of the tests: a shifted syllable followed a removed blank, so it is 'M'; a
        // non-syllable is 'N'; a syllable at the word start is 'M'; otherwise it is 'O' only when
        // the character before is a syllable, shifted or not.
        if (rule.isShifted(ch)) return 'M';
        if (!rule.isSyllable(ch)) return 'N';
        if (pos < width) return 'M';
        const uint8_t *before = ch - width;
        return rule.isSyllable(before) || rule.isShifted(before) ? 'O' : 'M';
    });
}

std::vector<HangulVariant> hangulSearchVariants(int codepage, std::span<const uint8_t> word) {
    const std::size_t width = charWidth(codepage);
    return withHangulRule(codepage, [&](auto rule) {
        std::vector<HangulVariant> variants;
        for (std::size_t pos = 0; pos + width <= word.size(); pos += width) {
            // The weight depends on whether a variant was already found, so the first syllable
            // found gets 100 even when it is not at offset 0. For page 3 word 41 01 b0 a1 53 aa,
            // b0 a1 at offset 2 becomes 50 a1 with 100, and 53 aa at offset 4 becomes b3 aa with
            // 80.
            HangulVariant v{pos, {}, variants.empty() ? 100 : 80};
            std::memcpy(v.alternative, word.data() + pos, width);
            if (rule.isShifted(v.alternative)) {
                rule.unshift(v.alternative);
            } else if (rule.isSyllable(v.alternative)) {
                rule.shift(v.alternative);
            } else {
                // Characters that are neither shifted nor syllables give no variant.
                continue;
            }
            variants.push_back(v);
        }
        return variants;
    });
}

}  // namespace ndx
