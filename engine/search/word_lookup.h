// Looking a prepared word up in one half of the full-text part: the word is
// separated into runs; a word run is one word key, an other run of at least
// N characters (N the gram length) is covered by N-character gram pieces
// (the last one aligned to the run's end), a shorter other run is a prefix
// scan of the gram keys. Several runs form a phrase whose runs must follow
// each other at the positions index building gives them (blanks take none).
#ifndef NDX_SEARCH_WORD_LOOKUP_H
#define NDX_SEARCH_WORD_LOOKUP_H

#include <cstdint>
#include <span>
#include <vector>

#include "storage/index_reader.h"

namespace ndx {

struct Occurrence {
    int32_t position;
    uint16_t length;
};

// The occurrences of an operand in one document, ascending by position.
struct DocHits {
    int32_t docno;
    std::vector<Occurrence> occs;
};

// Ascending by document number.
using HitList = std::vector<DocHits>;

struct LookupOutcome {
    HitList hits;
    bool skipped_empty_key = false;  // a key without postings was met
};

// normalized: the word in the index's normalized form, already folded when
// fold_case is set; fold_case also folds the keys compared.
LookupOutcome lookupWord(OpenHalf &half, std::span<const uint8_t> normalized, bool fold_case);

// The positions of separator number's marks per document (empty when the
// half has none).
HitList separatorMarks(OpenHalf &half, int number);

// The boundaries of field number per document: start and end positions
// alternating, each field covering [start, end).
HitList fieldBoundaries(OpenHalf &half, uint16_t number);

// Every document of the half's document table, one record (1, 0) each.
HitList wholeDocuments(OpenHalf &half);

}  // namespace ndx

#endif  // NDX_SEARCH_WORD_LOOKUP_H
