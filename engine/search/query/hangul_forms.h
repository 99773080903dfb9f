// Korean pages (3, 13, 34) join Hangul across blanks when they normalize,
// marking a syllable that follows a removed blank by shifting its lead
// byte. A search word may therefore meet each syllable in either form:
// its Hangul search variants give the other form of every syllable. The
// word-start keys that index building registers for Hangul syllables (the
// mark 0x08 as a whole character, then the syllable) let a search keep
// only occurrences that begin a word (the start option).
#ifndef NDX_SEARCH_QUERY_HANGUL_FORMS_H
#define NDX_SEARCH_QUERY_HANGUL_FORMS_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "text/page_routines.h"

namespace ndx {

// Every form of piece (byte offset offset of the word) under the word's
// variants: each syllable as written and in its other form. The piece as
// written comes first.
std::vector<std::vector<uint8_t>> hangulForms(std::span<const uint8_t> piece, std::size_t offset,
                                              std::span<const HangulVariant> variants, std::size_t width);

// The word-start key of a character (width bytes): 2 * width bytes.
std::vector<uint8_t> wordStartKey(std::span<const uint8_t> ch);

}  // namespace ndx

#endif  // NDX_SEARCH_QUERY_HANGUL_FORMS_H
