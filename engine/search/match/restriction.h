// Restrictions of a word's occurrences: to one field of the document, or to
// units of one separator (every even unit with rangenum -1, or the units of
// the term's closed intervals). Units are numbered from 1: the text before
// the separator's first mark in the document is unit 1, each mark opens the
// next. An occurrence must also end before its unit ends.
#ifndef NDX_SEARCH_MATCH_RESTRICTION_H
#define NDX_SEARCH_MATCH_RESTRICTION_H

#include "search/query/postfix.h"
#include "search/match/word_lookup.h"

namespace ndx {

// Keeps the occurrences of hits that pass the term's restrictions; documents
// left without one are dropped.
HitList restrictHits(HitList hits, const TermInfo &term, OpenHalf &half);

}  // namespace ndx

#endif  // NDX_SEARCH_MATCH_RESTRICTION_H
