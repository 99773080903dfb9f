// Approximate (fuzzy) lookup of a word with a matching level p below 100:
// places in a document whose grams line up with most of the word's grams,
// each reported as an occurrence whose quality is the similarity in
// percent.
//
// The word is separated into runs as for exact lookup. Per run:
// - an other run shorter than the gram length N is looked up exactly
//   (quality 100);
// - an other run of N or more characters is cut into N-character grams
//   starting at every character (a sliding window), each an exact gram key;
// - a word run is found through the half's X-index: the run wrapped in the
//   start and end marks of the X-index (0x11, 0x12) is cut into X-grams
//   starting at the start mark and at every character, as index building
//   cuts word keys; each X-gram's postings name the word keys holding it and
//   where, and those keys' postings place the gram in the documents (the
//   start mark one position before the word's first character).
//
// In each document the gram occurrences are chained (fuzzy_chain.h):
// word runs and the runs of a phrase weigh 4 per query position covered,
// allow a shift of 2 and score (weight - penalty) * 100 / (4 * S), S the
// positions the run's grams span; a run must reach
// t = ((p - 100) * L + S * 100) / S for a word of L characters (t = p for a
// word of one run), at least min(p, 50), and its first and last grams must
// lie within h = S - ceil(t * S / 100) positions of the run's ends. A word
// that is one other run weighs 6 per gram, allows a shift of 3, needs
// ceil(G * p / 100) of its G grams in the document and scores
// (weight - penalty) * 100 / (6 * G), kept from p.
//
// The places of consecutive runs are joined when each starts within the
// shift of where the one before it ended; a joined place scores the sum of
// its runs' scores weighted by their lengths, divided by L. A score of 100
// is reported as 99 unless the word is a single run, so that only exact
// hits carry 100. A document may hold several places; overlapping ones
// give way to the best.
#ifndef NDX_SEARCH_MATCH_FUZZY_MATCH_H
#define NDX_SEARCH_MATCH_FUZZY_MATCH_H

#include <cstdint>
#include <span>

#include "search/match/word_lookup.h"

namespace ndx {

// normalized: the word in the index's normalized form, already folded when
// fold_case is set. precision: 1 to 99.
LookupOutcome lookupFuzzy(OpenHalf &half, std::span<const uint8_t> normalized, bool fold_case, int precision);

// The run threshold for a run spanning span characters of a word of
// word_length characters.
int32_t runThreshold(int precision, int32_t word_length, int32_t span);

}  // namespace ndx

#endif  // NDX_SEARCH_MATCH_FUZZY_MATCH_H
