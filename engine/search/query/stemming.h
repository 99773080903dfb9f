// Stemming of English words: inflected forms (MAKING, MAKES, MAKER) are
// related to their base (MAKE) through stem marks. A mark is a length of
// the word at which a stem ends.
//
// Marks of a word of n upper-case letters: n itself; then, for the current
// length m (first n), for every suffix of the table that the first m
// letters end with (the word longer than the suffix) and every rule row
// with an entry for the suffix's class: when the letters before the suffix
// end with the entry ('!' matches any letter) and the row's condition holds
// for the stem (the letters before the entry) and the stem is longer than
// 2 letters, the stem's length is a mark; it is a chain mark when the row
// is 0 and the class 1, 4 or 8. The walk goes on with the largest chain
// mark below m until none is left.
//
// Suffix classes: S 1; ED 2; ING 3; ER, OR, ERS, ORS 4; ION 5; IVE 6;
// ABLE, ABLED 7; MENT 8; the empty suffix 0.
//
// Two words stem-match when they have a common mark i greater than 2 at
// which their first i letters agree.
#ifndef NDX_SEARCH_QUERY_STEMMING_H
#define NDX_SEARCH_QUERY_STEMMING_H

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace ndx {

// Words longer than this many bytes (normalized) cannot be stemmed (17/1308).
inline constexpr std::size_t kMaxStemmedWordBytes = 768;

// The marks of a word of upper-case letters A-Z, ascending, n included.
std::vector<std::size_t> stemMarks(std::string_view word);

// True when some mark i > 2 is in both lists and agree(i) holds.
bool stemsMatch(const std::vector<std::size_t> &a, const std::vector<std::size_t> &b,
                const std::function<bool(std::size_t)> &agree);

}  // namespace ndx

#endif  // NDX_SEARCH_QUERY_STEMMING_H
