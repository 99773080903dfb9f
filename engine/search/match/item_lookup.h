// Item conditions looked up in one half of the item part. Items have no
// positions in a search: every document found gives one occurrence
// (position 1, length 0).
//
// - character item (E): the value, normalized as item values are and
//   folded unless case counts, wrapped in the item number's start and end
//   marks and cut into runs as item intake cuts it (letters form word runs,
//   everything else, blanks included, other runs); then looked up like a
//   phrase, with the term's mask characters;
// - numeric interval (F): the item's numeric keys are walked in key order
//   from the first one not below the key of the lower bound, skipping a
//   key equal to it when the bound is exclusive, up to the first key above
//   the upper bound (or equal to it, exclusive); the order-preserving key
//   encoding makes key order the order of the numbers, so open ends are
//   -DBL_MAX / DBL_MAX or the infinities;
// - numeric set (S): the union of the exact keys of the values.
#ifndef NDX_SEARCH_MATCH_ITEM_LOOKUP_H
#define NDX_SEARCH_MATCH_ITEM_LOOKUP_H

#include "search/query/postfix.h"
#include "search/match/word_lookup.h"

namespace ndx {

// options carries the masks and the limits of a character item.
LookupOutcome lookupItem(OpenHalf &half, const TermInfo &t, int codepage, const LookupOptions &options);

}  // namespace ndx

#endif  // NDX_SEARCH_MATCH_ITEM_LOOKUP_H
