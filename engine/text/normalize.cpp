#include "text/normalize.h"

#include <cstring>

namespace ndx {
namespace {

constexpr uint8_t kShiftOut = 0x0E;
constexpr uint8_t kShiftIn = 0x0F;

bool isEbcdic(const CodePageInfo &info) { return info.trim == TrimKind::kEbcdic; }

// A control byte: below the page's blank, and 0xFF in EBCDIC.
bool isControlByte(const CodePageInfo &info, uint8_t b) {
    return isEbcdic(info) ? b < 0x40 || b == 0xFF : b < 0x20;
}

// A byte that trimming steps over wherever it stands: a control or the
// one-byte blank. Outside EBCDIC mixed pages such a byte is never part of a
// longer character.
bool isBlankByte(const CodePageInfo &info, uint8_t b) { return b == info.blank || isControlByte(info, b); }

bool hasAt(std::span<const uint8_t> text, std::size_t pos, const uint8_t *bytes, std::size_t length) {
    return length != 0 && pos <= text.size() && length <= text.size() - pos &&
           std::memcmp(text.data() + pos, bytes, length) == 0;
}

bool endsWith(std::span<const uint8_t> text, std::size_t end, const uint8_t *tail, std::size_t length) {
    return end >= length && hasAt(text, end - length, tail, length);
}

// The shift state after the text: the last shift byte decides, else the
// state at its start. Shift bytes are never parts of other characters.
bool dbcsAfter(std::span<const uint8_t> text, bool dbcs_at_start) {
    for (std::size_t i = text.size(); i > 0; --i) {
        if (text[i - 1] == kShiftOut) return true;
        if (text[i - 1] == kShiftIn) return false;
    }
    return dbcs_at_start;
}

bool isTrimmedClass(const CharClass &c) { return c.letter == 'B' || c.letter == 'S'; }

// Leading trimming walks forward from a character start, where every blank
// is recognised by its bytes alone.
std::size_t skipLeading(const CodePageInfo &info, std::span<const uint8_t> text, uint8_t flags, bool &dbcs) {
    const bool mixed = info.family == PageFamily::kEbcdicMixed;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const uint8_t b = text[pos];
        if (isControlByte(info, b)) {
            if (b == kShiftOut || b == kShiftIn) dbcs = mixed && b == kShiftOut;
            ++pos;
        } else if ((flags & normalize_flag::kTrimLeading) == 0) {
            break;
        } else if (mixed && dbcs) {
            if (!hasAt(text, pos, info.ideographic_blank, 2)) break;
            pos += 2;
        } else if (b == info.blank) {
            ++pos;
        } else if (!mixed && hasAt(text, pos, info.ideographic_blank, info.ideographic_blank_length)) {
            pos += info.ideographic_blank_length;
        } else {
            break;
        }
    }
    return pos;
}

// Trailing trimming by walking forward: the end of the last character that
// is no blank, for pages where walking back could split a character.
std::size_t lastKeptEnd(int codepage, std::span<const uint8_t> text, std::size_t begin, bool dbcs) {
    std::size_t kept = begin;
    for (std::size_t pos = begin; pos < text.size();) {
        const CharClass c = classifyChar(codepage, text, pos, /*controls_as_blanks=*/true, &dbcs);
        pos += c.length;
        if (!isTrimmedClass(c)) kept = pos;
    }
    return kept;
}

std::size_t trimTrailing(int codepage, std::span<const uint8_t> text, std::size_t begin, bool dbcs) {
    const CodePageInfo &info = codePageInfo(codepage);
    if (info.family == PageFamily::kEbcdicMixed) return lastKeptEnd(codepage, text, begin, dbcs);
    std::size_t end = text.size();
    while (end > begin) {
        if (isBlankByte(info, text[end - 1])) {
            --end;
        } else if (!endsWith(text.first(end), end, info.ideographic_blank, info.ideographic_blank_length)) {
            break;
        } else if (info.family == PageFamily::kUtf8) {
            end -= info.ideographic_blank_length;  // UTF-8 finds character starts from either side
        } else {
            return lastKeptEnd(codepage, text.first(end), begin, dbcs);
        }
    }
    return end;
}

}  // namespace

TrimmedRange trimText(int codepage, std::span<const uint8_t> text, uint8_t flags, bool dbcs_at_start) {
    bool dbcs = dbcs_at_start;
    const std::size_t begin = skipLeading(codePageInfo(codepage), text, flags, dbcs);
    std::size_t end = text.size();
    if ((flags & normalize_flag::kTrimTrailing) != 0) end = trimTrailing(codepage, text, begin, dbcs);
    const bool mixed = codePageInfo(codepage).family == PageFamily::kEbcdicMixed;
    return {begin, end < begin ? begin : end, dbcs, mixed && dbcsAfter(text, dbcs_at_start)};
}

RoutineResult normalizeText(int codepage, std::span<const uint8_t> source, uint8_t flags, OutputArea &out) {
    const TrimmedRange range = trimText(codepage, source, flags);
    if (range.begin >= range.end) return RoutineResult::kOk;
    bool dbcs = range.dbcs_at_begin;
    NormalizeArgs args;
    args.source = source.subspan(range.begin, range.end - range.begin);
    args.controls_as_blanks = (flags & normalize_flag::kControlsAsBlanks) != 0;
    args.kind = kindOfFlags(flags);
    args.dbcs = &dbcs;
    return normalizeChars(codepage, args, out);
}

RoutineResult unnormalizeText(int codepage, std::span<const uint8_t> normalized, uint8_t flags, OutputArea &out) {
    bool dbcs = false;
    const bool keep_hangul_blanks = (flags & normalize_flag::kKeepHangulBlanks) != 0;
    const RoutineResult result = unnormalizeChars(codepage, normalized, keep_hangul_blanks, out, &dbcs);
    if (result != RoutineResult::kOk || !dbcs) return result;
    if (out.length >= out.capacity) return RoutineResult::kAreaFull;
    out.data[out.length++] = kShiftIn;
    return RoutineResult::kOk;
}

}  // namespace ndx
