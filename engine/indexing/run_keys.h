// Keys of the runs of a normalized text, shared by document and item
// intake: the grams of an other run and the key of a word run.
#ifndef NDX_INDEXING_RUN_KEYS_H
#define NDX_INDEXING_RUN_KEYS_H

#include <cstdint>
#include <span>
#include <vector>

#include "indexing/part_build.h"

namespace ndx {

// Registers the grams of an other run (normalized characters of the part's
// width) for document docno: with prefixes, the run's first 1 to N-1
// characters (only those shorter than the run) at pos, zero-padded to N
// characters; then the N-character gram starting at each character,
// zero-padded at the run's end, at pos, pos + 1, ... Returns the position
// after the run.
int32_t registerGrams(PartBuild &part, std::span<const uint8_t> run, bool prefixes, int32_t docno, int32_t pos);

// The key of a word run: its characters, folded to one case when the
// part's disable bit 0 asks for it. It is made in key, whose memory the
// caller keeps from word to word.
void makeWordKey(const PartBuild &part, std::span<const uint8_t> run, std::vector<uint8_t> &key);

}  // namespace ndx

#endif  // NDX_INDEXING_RUN_KEYS_H
