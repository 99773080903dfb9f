// Character decoders of the four page families, used by page_routines.cpp.
//
// A codec reads one source character at p, writes its normalized form
// (kWidth bytes) to out and advances p. It reports whether the character is
// a blank, an ordinary character, or a shift byte that produced nothing. The
// Hangul rules describe the syllables of the pages that join Hangul across
// blanks, in their normalized form.
#ifndef NDX_TEXT_CHAR_CODECS_H
#define NDX_TEXT_CHAR_CODECS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/code_page.h"
#include "text/code_page_tables.h"
#include "text/page_routines.h"

namespace ndx::codec {

// The outcome of one decode call: kChar and kBlank both mean width bytes were written to out,
// while kShift leaves out untouched.
enum class Decoded : uint8_t {
    kChar,
    kBlank,
    kShift,  // a shift byte: no output
};

// State shared by successive decode calls over one text. end bounds every look-ahead, and dbcs is
// the EBCDIC shift state, which persists from call to call. next, when not null, lets a half-width
// katakana at the end of the text take a sound mark from the start of the following segment.
struct DecodeContext {
    const uint8_t *end;
    bool controls_as_blanks;
    bool dbcs;
    NextSegment *next;
};

inline constexpr uint8_t kBroken = 0xFF;

inline uint8_t byteOf(int value) { return static_cast<uint8_t>(value); }

inline Decoded writePair(uint8_t base, uint8_t mark, uint8_t *out) {
    out[0] = base;
    out[1] = mark;
    // Only the exact pair (0x20, separator) counts as a blank; 0x20 with any other marker is an
    // ordinary character.
    return base == 0x20 && mark == marker::kSeparator ? Decoded::kBlank : Decoded::kChar;
}

// A byte of the single-byte layer that is no lead, katakana or prefix.
inline Decoded writeByteClass(const tables::ByteClass &c, const DecodeContext &ctx, uint8_t *out) {
    // With controls_as_blanks a control byte becomes the normalized blank, so decode reports
    // kBlank for it.
    if (c.kind == tables::kControl && ctx.controls_as_blanks) return writePair(0x20, marker::kSeparator, out);
    return writePair(c.base, c.marker, out);
}

inline Decoded writeBroken(const uint8_t *&p, uint8_t *out) {
    // Only one byte is consumed, so decoding resumes at the next byte, and a rejected trail byte
    // is read again as a character of its own.
    ++p;
    return writePair(kBroken, kBroken, out);
}

// A lead byte at p whose trail byte may be missing: the copied or folded
// pair, or a broken character that consumes only the lead.
inline Decoded writeDoubleByte(const tables::PageTables &t, const uint8_t *&p, const uint8_t *end, uint8_t *out) {
    // A lead in the last byte of the text, or one followed by a byte the page rejects as a trail,
    // becomes broken.
    if (end - p < 2 || t.trail_ok[p[1]] == 0) return writeBroken(p, out);
    const uint8_t lead = p[0];
    const uint8_t trail = p[1];
    p += 2;
    const uint8_t row = t.fold_row_of_lead[lead];
    // fold_row_of_lead holds 1 + the row index, so 0 means no row. An entry of (0, 0) inside a row
    // also falls through to copying lead and trail unchanged.
    if (row != 0) {
        const uint8_t *fold = t.fold_rows[row - 1][trail];
        if (fold[0] != 0 || fold[1] != 0) return writePair(fold[0], fold[1], out);
    }
    return writePair(lead, trail, out);
}

// A sound mark found at some place: the katakana index of the mark
// (kVoicedMarkIndex, kSemiVoicedMarkIndex) and its length in bytes.
struct SoundMark {
    uint8_t index;
    uint8_t length;
};
// Index 0xFF matches neither mark index, so widenKana never absorbs it.
inline constexpr SoundMark kNoMark{0xFF, 0};

inline SoundMark singleByteMarkAt(const tables::ByteClass *bytes, const uint8_t *p, const uint8_t *end) {
    // Any katakana byte yields its index here; widenKana keeps it only when the index is one of
    // the two sound marks.
    if (p >= end || bytes[*p].kind != tables::kKana) return kNoMark;
    return {bytes[*p].aux, 1};
}

// Writes the full-width form of a half-width katakana and absorbs a sound
// mark that follows it, in this text or at the start of the next segment.
template <class MarkAt>
void widenKana(const tables::KanaForms &forms, std::size_t width, const uint8_t *&p, DecodeContext &ctx,
               MarkAt mark_at, uint8_t *out) {
    // The form starts as plain and is replaced only when a following mark has a form of its own
    // for this katakana.
    const uint8_t *form = forms.plain;
    const auto takesSoundMark = [&](SoundMark mark) {
        const uint8_t *wanted = mark.index == tables::kVoicedMarkIndex       ? forms.voiced
                                : mark.index == tables::kSemiVoicedMarkIndex ? forms.semi_voiced
                                                                             : nullptr;
        // A missing form has a first byte of 0. The mark is then not absorbed and is left to be
        // decoded as a character of its own.
        if (wanted == nullptr || wanted[0] == 0) return false;
        form = wanted;
        return true;
    };
    if (p < ctx.end) {
        const SoundMark mark = mark_at(p, ctx.end);
        if (takesSoundMark(mark)) p += mark.length;
    } else if (ctx.next != nullptr && ctx.next->begin != nullptr && ctx.next->consumed == 0) {
        const SoundMark mark = mark_at(ctx.next->begin, ctx.next->end);
        if (takesSoundMark(mark)) ctx.next->consumed = mark.length;
    }
    // Only width bytes are copied, so the trailing zero of a two-byte form is dropped.
    std::memcpy(out, form, width);
}

// Pages 5-8, 15-33: one table look-up per byte.
class SingleByteCodec {
public:
    static constexpr std::size_t kWidth = 2;
    explicit SingleByteCodec(const tables::PageTables &t) : bytes_(t.bytes) {}

    Decoded decode(const uint8_t *&p, DecodeContext &ctx, uint8_t *out) const {
        return writeByteClass(bytes_[*p++], ctx, out);
    }

private:
    const tables::ByteClass *bytes_;
};

// Pages 1-4, 9, 35, 36.
class DoubleByteCodec {
public:
    static constexpr std::size_t kWidth = 2;
    explicit DoubleByteCodec(const tables::PageTables &t) : t_(t) {}

    // Dispatches on the class of the first byte; each branch advances p by what it consumed, even
    // when it yields a broken character.
    Decoded decode(const uint8_t *&p, DecodeContext &ctx, uint8_t *out) const {
        const tables::ByteClass &c = t_.bytes[*p];
        switch (c.kind) {
            case tables::kLead:
                return writeDoubleByte(t_, p, ctx.end, out);
            case tables::kKana:
                ++p;
                return kana(c.aux, p, ctx, out);
            case tables::kKanaPrefix:
                // For EUC 0x8E + katakana byte, the index is that byte minus 0xA1: 0x8E 0xB1 gives
                // index 0x10 (U+FF71).
                if (ctx.end - p < 2 || !isKanaByte(p[1])) return writeBroken(p, out);
                p += 2;
                return kana(byteOf(p[-1] - 0xA1), p, ctx, out);
            case tables::kThreeBytePrefix:
                return threeByte(p, ctx.end, out);
            case tables::kPlanePrefix:
                return fourByte(p, ctx.end, out);
            default:
                ++p;
                return writeByteClass(c, ctx, out);
        }
    }

private:
    static bool isKanaByte(uint8_t b) { return b >= 0xA1 && b <= 0xDF; }
    static bool isEucByte(uint8_t b) { return b >= 0xA1 && b <= 0xFE; }

    Decoded kana(uint8_t index, const uint8_t *&p, DecodeContext &ctx, uint8_t *out) const {
        const tables::ByteClass *bytes = t_.bytes;
        widenKana(t_.kana[index], kWidth, p, ctx,
                  [bytes](const uint8_t *at, const uint8_t *end) {
                      // Shift-JIS marks are single bytes, EUC ones 0x8E + byte.
                      if (at < end && bytes[*at].kind == tables::kKanaPrefix) {
                          if (end - at < 2 || !isKanaByte(at[1])) return kNoMark;
                          return SoundMark{byteOf(at[1] - 0xA1), 2};
                      }
                      return singleByteMarkAt(bytes, at, end);
                  },
                  out);
        return Decoded::kChar;
    }

    // 0x8F + two EUC bytes gives the pair (second byte - 0x60, third byte): 0x8F 0xB0 0xA1 gives
    // (0x50, 0xA1).
    static Decoded threeByte(const uint8_t *&p, const uint8_t *end, uint8_t *out) {
        if (end - p < 3 || !isEucByte(p[1]) || !isEucByte(p[2])) return writeBroken(p, out);
        p += 3;
        return writePair(byteOf(p[-2] - 0x60), p[-1], out);
    }

    // 0x8E + plane 0xA2-0xB0 + two EUC bytes; plane 0xA1 and input that is too short become
    // broken.
    static Decoded fourByte(const uint8_t *&p, const uint8_t *end, uint8_t *out) {
        if (end - p < 4 || p[1] < 0xA2 || p[1] > 0xB0 || !isEucByte(p[2]) || !isEucByte(p[3])) {
            return writeBroken(p, out);
        }
        const uint8_t plane = p[1];
        const uint8_t b3 = p[2];
        const uint8_t b4 = p[3];
        p += 4;
        // Plane 0xA2 shifts the first byte, odd planes shift both and other even planes shift the
        // second: 0x8E 0xA3 0xC4 0xA1 gives (0x64, 0x41), and 0x8E 0xA4 0xC4 0xA1 gives (0xC4,
        // 0x41).
        if (plane == 0xA2) return writePair(byteOf(b3 - 0x60), b4, out);
        if (plane % 2 == 1) return writePair(byteOf(b3 - 0x60), byteOf(b4 - 0x60), out);
        return writePair(b3, byteOf(b4 - 0x60), out);
    }

    const tables::PageTables &t_;
};

// Pages 10-14: single-byte EBCDIC with shifted double-byte text.
class EbcdicMixedCodec {
public:
    static constexpr std::size_t kWidth = 2;
    static constexpr uint8_t kShiftOut = 0x0E;
    static constexpr uint8_t kShiftIn = 0x0F;
    explicit EbcdicMixedCodec(const tables::PageTables &t) : t_(t) {}

    Decoded decode(const uint8_t *&p, DecodeContext &ctx, uint8_t *out) const {
        const uint8_t b = *p;
        // Shift bytes only switch ctx.dbcs, which stays set across calls until the opposite shift
        // arrives; they write nothing.
        if (b == kShiftOut || b == kShiftIn) {
            ++p;
            ctx.dbcs = b == kShiftOut;
            return Decoded::kShift;
        }
        if (ctx.dbcs) return doubleByte(p, ctx, out);
        const tables::ByteClass &c = t_.bytes[b];
        ++p;
        // Outside DBCS, katakana are widened and can absorb a following single-byte mark; every
        // other byte maps through its class.
        if (c.kind != tables::kKana) return writeByteClass(c, ctx, out);
        const tables::ByteClass *bytes = t_.bytes;
        widenKana(t_.kana[c.aux], kWidth, p, ctx,
                  [bytes](const uint8_t *at, const uint8_t *end) { return singleByteMarkAt(bytes, at, end); }, out);
        return Decoded::kChar;
    }

private:
    Decoded doubleByte(const uint8_t *&p, DecodeContext &ctx, uint8_t *out) const {
        const uint8_t b = *p;
        // Bytes below 0x40 keep their single-byte meaning even inside DBCS and take one byte each.
        if (b < 0x40) return writeByteClass(t_.bytes[*p++], ctx, out);
        // 0xFF is never a lead, and 0x40 is a lead only as the DBCS blank 0x40 0x40. Any other
        // 0x40 becomes broken and consumes one byte.
        const bool valid_lead = b != 0xFF && (b != 0x40 || (ctx.end - p >= 2 && p[1] == 0x40));
        if (!valid_lead) return writeBroken(p, out);
        return writeDoubleByte(t_, p, ctx.end, out);
    }

    const tables::PageTables &t_;
};

// Page 34.
class Utf8Codec {
public:
    static constexpr std::size_t kWidth = 3;
    Utf8Codec() : t_(tables::utf8Tables()) {}

    Decoded decode(const uint8_t *&p, DecodeContext &ctx, uint8_t *out) const {
        const uint8_t b = *p;
        if (b < 0x80) {
            ++p;
            // Controls below 0x20 become the blank only with controls_as_blanks; otherwise they go
            // through the ASCII table.
            if (b < 0x20 && ctx.controls_as_blanks) return write(normalizedBlank(kWidth), out);
            return write(t_.ascii[b], out);
        }
        const std::ptrdiff_t left = ctx.end - p;
        // Leads 0xC0 and 0xC1 are left out because they only form overlong sequences; the table
        // row is lead - 0xC0.
        if (b >= 0xC2 && b <= 0xDF && left >= 2 && isContinuation(p[1])) {
            p += 2;
            return write(t_.two_byte[b - 0xC0][p[-1] - 0x80], out);
        }
        if (b >= 0xE0 && b <= 0xEF && left >= 3 && secondByteFits(b, p[1]) && isContinuation(p[2])) {
            return threeByte(p, ctx, out);
        }
        // Four-byte leads, stray continuation bytes and cut-off sequences keep their first byte
        // and get 0xFF 0xFF, consuming one byte.
        ++p;
        return write3(b, kBroken, kBroken, out);
    }

private:
    static bool isContinuation(uint8_t b) { return b >= 0x80 && b <= 0xBF; }

    // Excludes overlong forms and surrogates.
    static bool secondByteFits(uint8_t lead, uint8_t second) {
        if (lead == 0xE0) return second >= 0xA0 && second <= 0xBF;
        if (lead == 0xED) return second >= 0x80 && second <= 0x9F;
        return isContinuation(second);
    }

    static Decoded write(const uint8_t *ch, uint8_t *out) { return write3(ch[0], ch[1], ch[2], out); }

    static Decoded write3(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t *out) {
        out[0] = b0;
        out[1] = b1;
        out[2] = b2;
        // The kind is derived from the written bytes, so a table entry equal to the normalized
        // blank reports kBlank.
        return isNormalizedBlank(out, kWidth) ? Decoded::kBlank : Decoded::kChar;
    }

    static SoundMark markAt(const uint8_t *at, const uint8_t *end) {
        // EF BE 9E and EF BE 9F are U+FF9E and U+FF9F, the half-width voiced and semi-voiced sound
        // marks.
        if (end - at < 3 || at[0] != 0xEF || at[1] != 0xBE || (at[2] != 0x9E && at[2] != 0x9F)) return kNoMark;
        return {at[2] == 0x9E ? tables::kVoicedMarkIndex : tables::kSemiVoicedMarkIndex, 3};
    }

    Decoded threeByte(const uint8_t *&p, DecodeContext &ctx, uint8_t *out) const {
        const uint8_t b0 = p[0];
        const uint8_t b1 = p[1];
        const uint8_t b2 = p[2];
        p += 3;
        const unsigned cp = ((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
        if (b0 == 0xE0) {
            // U+0964 and U+0965, the Devanagari full stops, are the full stop.
            if (cp == 0x0964 || cp == 0x0965) return write(t_.ascii[0x2E], out);
            // Other E0 sequences are compacted: E0 A4 95 (U+0915) becomes (0x64, 0x95, caseless).
            return write3(byteOf(b1 - 0x40), b2, marker::kCaseless, out);
        }
        if (b0 == 0xE1) return write(t_.e1[b1 - 0x80][b2 - 0x80], out);
        if (cp == 0x3000) return write(normalizedBlank(kWidth), out);
        // The remaining leads E2-EE pass through unchanged, apart from U+3000 above.
        if (b0 != 0xEF) return write3(b0, b1, b2, out);
        // For U+FB00-U+FDFF, EF AC 80 becomes (0x2C, 0x80, caseless).
        if (b1 >= 0xAC && b1 <= 0xB7) return write3(byteOf(b1 - 0x80), b2, marker::kCaseless, out);
        // Full-width ASCII maps through the ASCII table: U+FF21 takes ascii[0x41], the entry of
        // 'A'.
        if (cp >= 0xFF01 && cp <= 0xFF5E) return write(t_.ascii[cp - 0xFEE0], out);
        // Half-width katakana, the marks included, widen with index cp - 0xFF61; U+FF9E standing
        // alone has index 0x3D.
        if (cp >= 0xFF61 && cp <= 0xFF9F) {
            widenKana(t_.kana[cp - 0xFF61], kWidth, p, ctx, markAt, out);
            return Decoded::kChar;
        }
        return write3(b0, b1, b2, out);
    }

    const tables::Utf8Tables &t_;
};

// Hangul syllables of the joining pages, in normalized form.
struct NoHangul {
    // Pages without Hangul joining: nothing is a syllable and shifting does nothing.
    static constexpr bool kJoins = false;
    static bool isSyllable(const uint8_t *) { return false; }
    static bool isShifted(const uint8_t *) { return false; }
    static void shift(uint8_t *) {}
    static void unshift(uint8_t *) {}
};

// Page 3: leads 0xB0-0xC9, shifted by -0x60 to 0x50-0x69.
struct KoreanPcHangul {
    static constexpr bool kJoins = true;
    // Requiring 0x41 or more excludes the markers 0x01-0x09, and 0xFF is excluded too, so letter,
    // symbol, no-form and broken pairs never count as syllables.
    static bool isTrail(uint8_t b) { return b >= 0x41 && b != 0xFF; }
    static bool isSyllable(const uint8_t *ch) { return ch[0] >= 0xB0 && ch[0] <= 0xC9 && isTrail(ch[1]); }
    static bool isShifted(const uint8_t *ch) { return ch[0] >= 0x50 && ch[0] <= 0x69 && isTrail(ch[1]); }
    // shift and unshift are inverses: lead 0xB0 moves to 0x50 and 0xC9 to 0x69, exactly the range
    // isShifted recognizes.
    static void shift(uint8_t *ch) { ch[0] = byteOf(ch[0] - 0x60); }
    static void unshift(uint8_t *ch) { ch[0] = byteOf(ch[0] + 0x60); }
};

// Page 13: DBCS leads 0x84-0xD3, shifted by -0x63 (0x84-0xA2), -0x30
// (0xA3-0xB3) or -0xD6 modulo 256 (0xB4-0xD3).
struct KoreanEbcdicHangul {
    static constexpr bool kJoins = true;
    static bool isTrail(uint8_t b) { return b >= 0x40 && b != 0xFF; }
    static bool isSyllable(const uint8_t *ch) { return ch[0] >= 0x84 && ch[0] <= 0xD3 && isTrail(ch[1]); }
    static bool isShifted(const uint8_t *ch) {
        const uint8_t b = ch[0];
        return isTrail(ch[1]) && ((b >= 0x21 && b <= 0x3F) || (b >= 0x73 && b <= 0x83) || (b >= 0xDE && b <= 0xFD));
    }
    static void shift(uint8_t *ch) {
        const uint8_t b = ch[0];
        // The three lead ranges move to three separate ranges: 0x90 goes to 0x2D, 0xA8 to 0x78,
        // and 0xC0 to 0xEA (0xC0 - 0xD6 modulo 256).
        ch[0] = byteOf(b <= 0xA2 ? b - 0x63 : b <= 0xB3 ? b - 0x30 : b - 0xD6);
    }
    static void unshift(uint8_t *ch) {
        const uint8_t b = ch[0];
        // The thresholds 0x3F and 0x83 lie between the shifted ranges, so each shifted lead goes
        // back by its own range's amount: 0xEA + 0xD6 wraps to 0xC0.
        ch[0] = byteOf(b <= 0x3F ? b + 0x63 : b <= 0x83 ? b + 0x30 : b + 0xD6);
    }
};

// Page 34: three-byte leads 0xEA-0xED and 0xEE with a second byte up to
// 0x9F, shifted by +0x10.
struct Utf8Hangul {
    static constexpr bool kJoins = true;
    static bool isUnshiftedLead(const uint8_t *ch) {
        return (ch[0] >= 0xEA && ch[0] <= 0xED) || (ch[0] == 0xEE && ch[1] <= 0x9F);
    }
    static bool isSyllable(const uint8_t *ch) { return ch[1] >= 0x80 && ch[1] <= 0xBF && isUnshiftedLead(ch); }
    static bool isShifted(const uint8_t *ch) {
        return ch[1] >= 0x80 && ch[1] <= 0xBF && ch[0] >= 0xFA && ch[0] <= 0xFE && (ch[0] != 0xFE || ch[1] <= 0x9F);
    }
    // Leads EA-ED move to FA-FD and EE to FE, bytes that never start a valid UTF-8 sequence;
    // isShifted keeps the second-byte limit for FE.
    static void shift(uint8_t *ch) { ch[0] = byteOf(ch[0] + 0x10); }
    static void unshift(uint8_t *ch) { ch[0] = byteOf(ch[0] - 0x10); }
};

}  // namespace ndx::codec

#endif  // NDX_TEXT_CHAR_CODECS_H
