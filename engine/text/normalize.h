// Word normalization: one word or phrase in, one normalized word out, with
// blank trimming, and its inverse. The body of NDXnormalizeWord and
// NDXunnormalizeWord, used as well by search (query words), key information
// and the thesaurus, so that a query word and an indexed word normalize to
// identical bytes.
//
// A normalized word is a whole number of normalized characters (code_page.h)
// with its length beside it and no terminating zero; it is empty when the
// input holds only blanks.
#ifndef NDX_TEXT_NORMALIZE_H
#define NDX_TEXT_NORMALIZE_H

#include <cstddef>
#include <cstdint>
#include <span>

#include "text/code_page.h"
#include "text/page_routines.h"

namespace ndx {

// Normalization flags: one byte, the callers combine these bits.
namespace normalize_flag {
inline constexpr uint8_t kTrimLeading = 0x80;        // drop blanks and controls before the first character
inline constexpr uint8_t kControlsAsBlanks = 0x40;   // control bytes normalize to the blank
inline constexpr uint8_t kTrimTrailing = 0x20;       // drop blanks and controls after the last character
inline constexpr uint8_t kKeepHangulBlanks = 0x10;   // kind 2; unnormalization re-inserts no blanks
// The flag bytes of the word normalization types 1 and 2.
inline constexpr uint8_t kWordType1 = 0xE0;
inline constexpr uint8_t kWordType2 = 0xF0;
}  // namespace normalize_flag

inline NormalizeKind kindOfFlags(uint8_t flags) {
    return (flags & normalize_flag::kKeepHangulBlanks) != 0 ? NormalizeKind::kKeepHangulBlanks
                                                             : NormalizeKind::kJoinHangul;
}

// The part of a text that trimming keeps.
//
// Leading: with kTrimLeading every byte up to the page's blank (0x20, or
// 0x40 and 0xFF in EBCDIC) and the ideographic blank are skipped; without it
// only control bytes below that threshold. Trailing (kTrimTrailing only):
// the same set, walking back from the end. EBCDIC pages step over shift-out
// and shift-in bytes and recognise 0x40 0x40 as a blank only inside DBCS.
struct TrimmedRange {
    std::size_t begin;
    std::size_t end;
    bool dbcs_at_begin;   // EBCDIC mixed pages: the shift state at begin
    bool dbcs_after;      // and after the whole text, trimmed bytes included
};
TrimmedRange trimText(int codepage, std::span<const uint8_t> text, uint8_t flags, bool dbcs_at_start = false);

// Room that always suffices: for the normalized form of length source
// bytes (every byte gives at most one character), and for the code page
// bytes of a normalized text (at most five bytes per two: a shift-out, a
// re-inserted double-byte blank and the character; and a final shift-in).
inline std::size_t maxNormalizedLength(int codepage, std::size_t length) { return charWidth(codepage) * length; }
inline std::size_t maxUnnormalizedLength(std::size_t length) { return length * 5 / 2 + 2; }

// Word normalization ("normalize text"): trims the source with the flag
// byte and normalizes the rest (kind 1, or kind 2 with kKeepHangulBlanks)
// into out, from out.length on. kAreaFull when the area cannot hold it.
RoutineResult normalizeText(int codepage, std::span<const uint8_t> source, uint8_t flags, OutputArea &out);

// Unnormalizes a normalized word into out. Only kKeepHangulBlanks of the
// flags counts. For EBCDIC mixed pages a final shift-in closes a word that
// ends in DBCS.
RoutineResult unnormalizeText(int codepage, std::span<const uint8_t> normalized, uint8_t flags, OutputArea &out);

}  // namespace ndx

#endif  // NDX_TEXT_NORMALIZE_H
