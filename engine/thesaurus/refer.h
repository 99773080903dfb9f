// ndxCNETrefer: finding a word and walking its relations, and listing the
// dictionary's top terms.
//
// A lookup normalizes the word, finds the matching words through the item
// index (word_index.h) and walks breadth first from them (the roots, level
// 0). Every word reached once is returned once, in walk order, with its
// level, the strength and type of the relation it was reached through and
// the index of the result it was reached from (-1 for roots and for words
// reached from the query word itself, which is never returned). A relation
// is followed when its code is in the request's set for its kind, its
// strength is at least the request's smallest one and the walk's depth
// allows one more level. When the result array is full the walk ends with
// `more` set.
#ifndef NDX_THESAURUS_REFER_H
#define NDX_THESAURUS_REFER_H

#include <bitset>
#include <cstdint>
#include <span>
#include <vector>

#include "ndx_thesaurus.h"
#include "search/search_run.h"
#include "thesaurus/dictionary.h"
#include "thesaurus/word_index.h"

namespace ndx::cnet {

// The relation codes a request follows, one set per kind.
struct RelationSets {
    std::bitset<256> associative;
    std::bitset<256> broader;
    std::bitset<256> narrower;
    bool contains(uint8_t kind, uint8_t code) const;
};

// 503/309 for a user relation number outside 1-128, 503/310 for a type
// other than 5, 6, 7.
RelationSets relationSetsOf(const CnetReferRequest &request);

// What ndxCNETrefer keeps behind the caller's lookup slot.
struct LookupHandle {
    char tag[9] = "CNETLOOK";
    SearchHandle search;
};
LookupHandle *lookupHandleOf(void *pointer);

struct WalkLimits {
    uint32_t capacity = 0;
    int32_t max_depth = 0;
    uint8_t min_strength = 0;
};

struct WalkResult {
    std::vector<CnetResultItem> items;
    bool more = false;
};

// The lookup of one word (display form of results; 552/212 when nothing
// matches, 552/213 when no match is a live word).
WalkResult lookupWord(SearchHandle &search, const DictionaryPlace &place, const Dictionary &dict,
                      const WordQuery &query, const RelationSets &sets, const WalkLimits &limits);

// The walk alone, from root word numbers (tests use it without an index).
WalkResult walkFrom(const Dictionary &dict, std::span<const uint32_t> roots, std::span<const uint8_t> query_display,
                    const RelationSets &sets, const WalkLimits &limits);

// Top terms: live words with no broader relation and no associative
// relation to a smaller word number, in normalized form. *left receives the
// number that did not fit.
std::vector<CnetResultItem> listTopTerms(const Dictionary &dict, uint32_t capacity, int32_t *left);

// The whole ndxCNETrefer after its name check.
void referCall(void **lookup, const DictionaryPlace &place, const CnetBaseWord *base, const CnetReferRequest *request,
               int32_t reserved, CnetResultList *results, CnetStatus &status);

}  // namespace ndx::cnet

#endif  // NDX_THESAURUS_REFER_H
