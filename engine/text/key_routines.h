// Routines on index keys that index building and search receive through the
// index attributes: case folding and the one-byte key marks. They walk a key
// in units of the width the caller gives and do not depend on the page
// beyond the choice of the folding form.
#ifndef NDX_TEXT_KEY_ROUTINES_H
#define NDX_TEXT_KEY_ROUTINES_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ndx {

// Case folding. Returns kFolded when at least one unit changed, else
// kNothingToFold.
inline constexpr int kFolded = 0;
inline constexpr int kNothingToFold = 4;

using CaseFoldRoutine = int (*)(uint8_t *key, std::size_t length, std::size_t width);

// Common form: a unit whose last byte is a letter marker (1, 2, 3) gets 3,
// so that both cases compare equal and letters stay word characters;
// digits, blanks and double-byte characters stay as they are.
int foldCase(uint8_t *key, std::size_t length, std::size_t width);

// Form for the compacted 16-bit word-key units of code page 34: a unit
// whose last byte is 0x40 or above gets that byte's two high bits set, which
// turns its letter class into the caseless class.
int foldCompactedCase(uint8_t *key, std::size_t length, std::size_t width);

// The folding form of a page: foldCompactedCase for 34, else foldCase.
CaseFoldRoutine caseFoldRoutine(int codepage);

// Word keys of code page 34 are stored in 16-bit units: a normalized
// character (b0, b1, b2) becomes b0 and ((b2 mod 6) mod 4) * 64 + (b1 mod 64).
// compactWideChars turns whole 3-byte characters into such units;
// expandCompactedUnits rebuilds the normalized characters of the letters
// and digits that word keys hold (it stops at a unit whose first byte is 0).
std::vector<uint8_t> compactWideChars(std::span<const uint8_t> chars);
std::vector<uint8_t> expandCompactedUnits(std::span<const uint8_t> units);

// Key marks. For the operations 'B', 'E' and 'S' the mark byte stands in the
// key's first byte; for any other operation at offset width - 1 (the
// marker position of the first character).
using MarkSetRoutine = void (*)(char operation, uint8_t *key, uint8_t mark, std::size_t width);
using MarkTestRoutine = bool (*)(char operation, const uint8_t *key, uint8_t mark, std::size_t width);

void setKeyMark(char operation, uint8_t *key, uint8_t mark, std::size_t width);
bool testKeyMark(char operation, const uint8_t *key, uint8_t mark, std::size_t width);

}  // namespace ndx

#endif  // NDX_TEXT_KEY_ROUTINES_H
