// Steps 2 and 3 of a compile: word and group numbering and the derivation
// of every word's relations from the blocks.
//
// Words are numbered in ascending byte order of their normalized form;
// equal forms share a number. A block equal to an earlier one (same type,
// same words with the same strengths and relations) is dropped (ndxC704W).
// For each remaining block B, for its words:
//   - a member w of a typed block relates to every other member with B's type;
//   - a member w relates to the target T of every relation line r of B with
//     r inverted (broader and narrower swap, associative stays);
//   - the target T of a relation line r relates to every member with r.
// A derived relation's strength is (s1 - 1) * (s2 - 1) / 99 + 1 of the two
// entries' strengths. No word relates to itself; duplicates are dropped; a
// target both broader and narrower than w stays so, with ndxC706W.
#ifndef NDX_THESAURUS_RELATION_BUILDER_H
#define NDX_THESAURUS_RELATION_BUILDER_H

#include <vector>

#include "thesaurus/cnet_output.h"
#include "thesaurus/definition_reader.h"
#include "thesaurus/dictionary.h"

namespace ndx::cnet {

Dictionary buildDictionary(int codepage, const std::vector<DefinedBlock> &blocks, const Output &output);

// The strength of a relation derived from two entries.
uint8_t combinedStrength(uint8_t s1, uint8_t s2);

}  // namespace ndx::cnet

#endif  // NDX_THESAURUS_RELATION_BUILDER_H
