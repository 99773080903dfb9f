// The per-code-page routine family: the character-level operations on which
// word and document normalization (normalize.h) are built.
//
// Each operation picks the routine of its page through one table indexed by
// the page number, once per call; the routines are single passes with table
// look-ups that allocate nothing. Every function here expects a page number
// that was checked (isValidCodePage).
//
// What the routines do beyond the table look-up of each byte:
// - Double-byte characters (lead and valid trail) are copied as (lead,
//   trail), except the ideographic blank (the normalized blank) and the
//   full-width Latin letters and digits (folded to ASCII form; in EBCDIC DBCS
//   row 0x42 they keep the EBCDIC letter code). A lead byte without a valid
//   trail gives (0xFF, 0xFF) and only the lead is consumed.
// - EUC three-byte characters 0x8F b2 b3 give (b2 - 0x60, b3); CNS EUC
//   four-byte characters 0x8E plane b3 b4 give (b3 - 0x60, b4) for plane
//   0xA2, (b3 - 0x60, b4 - 0x60) for other odd planes and (b3, b4 - 0x60) for
//   even ones.
// - Half-width katakana (pages 1, 10, 11, 34, 35) become full-width and
//   absorb a following voiced or semi-voiced sound mark; when the katakana
//   ends the text and a next segment is given, the mark is looked for at the
//   start of that segment and consumed from it.
// - Hangul blank joining (pages 3, 13, 34, kind 1): blanks written after a
//   Hangul syllable are dropped when the next character is a Hangul syllable
//   too, and that syllable's lead byte is shifted to mark the removed blank
//   (page 3: -0x60; page 13: -0x63, -0x30 or -0xD6 by lead range; page 34:
//   +0x10). Kind 2 keeps the blanks.
// - EBCDIC mixed pages follow shift-out 0x0E / shift-in 0x0F; the caller owns
//   the shift state so that a document split into segments keeps it.
#ifndef NDX_TEXT_PAGE_ROUTINES_H
#define NDX_TEXT_PAGE_ROUTINES_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "text/code_page.h"
#include "text/position_map.h"

namespace ndx {

// Outcome of a routine: done, or the output area filled up before the input
// ended (callers turn it into their own return and error code).
enum class RoutineResult : int {
    kOk = 0,
    kAreaFull = 8,
};

// An output area: routines append at length and never write at or beyond
// capacity.
struct OutputArea {
    uint8_t *data;
    std::size_t capacity;
    std::size_t length = 0;
};

// The start of the next text segment, so that a half-width katakana that
// ends this segment can absorb a sound mark at the start of the next one.
struct NextSegment {
    const uint8_t *begin = nullptr;
    const uint8_t *end = nullptr;
    std::size_t consumed = 0;  // out: bytes of the next segment used up
};

// Normalization kind: kind 1 joins Hangul across blanks, kind 2 keeps the
// blanks (the `keep_hangul_blanks` flag). They differ only in pages 3, 13, 34.
enum class NormalizeKind : uint8_t {
    kJoinHangul = 1,
    kKeepHangulBlanks = 2,
};

struct NormalizeArgs {
    std::span<const uint8_t> source;
    bool controls_as_blanks = false;
    NormalizeKind kind = NormalizeKind::kJoinHangul;
    bool *dbcs = nullptr;              // EBCDIC shift state, in/out; nullptr: single-byte state
    NextSegment *next = nullptr;
    PositionMap *map = nullptr;
    std::size_t map_offset = 0;        // offset of source[0] in the text the map speaks of
};

// normalize (kinds 1 and 2): appends the normalized characters of the source.
RoutineResult normalizeChars(int codepage, const NormalizeArgs &args, OutputArea &out);

// classify: the class of the character at text[pos] and its length in bytes.
//   'A' letters (markers 1, 2, 3), 'N' digits, 'B' blanks (controls too when
//   asked), 'S' shift bytes (which switch *dbcs), 'O' everything else.
// A half-width katakana with its sound mark is one character.
struct CharClass {
    char letter;
    std::size_t length;
};
CharClass classifyChar(int codepage, std::span<const uint8_t> text, std::size_t pos, bool controls_as_blanks,
                       bool *dbcs, NextSegment *next = nullptr);

// The class letter of one normalized character (as classifyChar gives it).
char classOfNormalized(const uint8_t *ch, std::size_t width);

// unnormalize: writes the code page bytes of a normalized text. Letters come
// back in their base form (ASCII letters upper case), full-width letters and
// digits of PC pages as ASCII, half-width katakana as full-width. With
// keep_hangul_blanks clear a shifted Hangul syllable is written back as a
// blank and the syllable. EBCDIC mixed pages write shift bytes as needed and
// leave *dbcs (when given) in the final shift state; the closing shift-in is
// the caller's.
RoutineResult unnormalizeChars(int codepage, std::span<const uint8_t> normalized, bool keep_hangul_blanks,
                               OutputArea &out, bool *dbcs = nullptr);

// to single byte: the single-byte code (ASCII, EBCDIC or half-width
// katakana) whose normalized form is ch, or 0.
uint8_t toSingleByte(int codepage, const uint8_t *ch);

// sentence end: true for the page's normalized ideographic full stop.
bool isSentenceEnd(int codepage, const uint8_t *ch);

// Hangul boundary class of the character at byte offset pos of a normalized
// word: 'M' a syllable that starts a Hangul run or follows a removed blank,
// 'O' a syllable inside a run, 'N' not Hangul (always 'N' outside pages 3,
// 13, 34).
char hangulBoundaryClass(int codepage, std::span<const uint8_t> word, std::size_t pos);

// Hangul search variants: for each Hangul syllable of a normalized search
// word, its alternative form (with the removed-blank shift when it has none,
// without it when it has), weighted 100 for the first syllable and 80 for
// the others. Empty outside pages 3, 13, 34.
struct HangulVariant {
    std::size_t offset;  // byte offset of the syllable in the word
    uint8_t alternative[kMaxCharWidth];
    int weight;
};
std::vector<HangulVariant> hangulSearchVariants(int codepage, std::span<const uint8_t> word);

}  // namespace ndx

#endif  // NDX_TEXT_PAGE_ROUTINES_H
