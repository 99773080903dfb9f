// Looking a prepared word up in one half of a part: the word is separated
// into runs; a word run is one word key, an other run of at least N
// characters (N the gram length) is covered by N-character gram pieces
// (the last one aligned to the run's end), a shorter other run is a prefix
// scan of the gram keys. Several runs form a phrase whose runs must follow
// each other at the positions index building gives them (blanks take none):
// each run starts where the occurrence of the run before it ends.
//
// A word run holding mask characters is a pattern (mask_pattern.h): the
// postings of every word key that fits it are merged, and the merged list
// is cut at the mask limit. With stemming, a word run of letters takes
// every word key that stem-matches it (stemming.h); the keys walked are
// those that begin with the run's shortest stem. In the Korean pages the
// grams of other runs are also looked up with the other forms of their
// Hangul syllables (hangul_forms.h).
#ifndef NDX_SEARCH_MATCH_WORD_LOOKUP_H
#define NDX_SEARCH_MATCH_WORD_LOOKUP_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "search/match/hit_list.h"
#include "search/match/mask_pattern.h"
#include "storage/index_reader.h"
#include "text/page_routines.h"
#include "text/separation.h"

namespace ndx {

struct LookupOutcome {
    HitList hits;
    bool skipped_empty_key = false;  // a key without postings was met
    bool cut_short = false;          // a masked run reached the mask limit
};

// The prefix scan's hit buffer: entries of 8 bytes, grown by 400000 bytes
// at a time. A growth to the limit or beyond fails with 130/299.
inline constexpr std::size_t kHitBufferLimit = 10485760;
inline constexpr std::size_t kHitBufferStep = 400000;
inline constexpr int32_t kMinMaskLimit = 1000;

class HitBuffer {
public:
    explicit HitBuffer(std::size_t limit_bytes) : limit_(limit_bytes) {}
    // Accounts for entries more hits.
    void add(std::size_t entries);

private:
    std::size_t entries_ = 0;
    std::size_t capacity_ = 0;
    std::size_t limit_;
};

struct LookupOptions {
    MaskChars masks;                              // none when empty
    int32_t mask_limit = kMinMaskLimit;           // values below 1000 count as 1000
    std::size_t hit_buffer_limit = kHitBufferLimit;
    bool stemming = false;  // word runs of letters take every key that stem-matches them
    // Korean pages: the other forms of the word's Hangul syllables, tried
    // wherever the word's grams are looked up, and the start option (only
    // occurrences that begin where a word-start key stands).
    std::vector<HangulVariant> hangul;
    bool word_start = false;
};

// normalized: the word in the index's normalized form, already folded when
// fold_case is set; fold_case also folds the keys compared.
LookupOutcome lookupWord(OpenHalf &half, std::span<const uint8_t> normalized, bool fold_case,
                         const LookupOptions &options = {});

// The same for a text already cut into runs (byte offsets into text).
LookupOutcome lookupRuns(OpenHalf &half, std::span<const uint8_t> text, const std::vector<Run> &runs,
                         bool fold_case, const LookupOptions &options);

// The postings of the half's word keys that the predicate accepts among
// those from the first key not below start (start empty: every word key)
// up to the first one that the stop test rejects.
struct WordKeyWalk {
    std::vector<uint8_t> start;
    std::function<bool(std::span<const uint8_t>)> within;  // empty: to the last key
    std::function<bool(std::span<const uint8_t>)> accept;
};
LookupOutcome walkWordKeys(OpenHalf &half, const WordKeyWalk &walk);

// The positions of separator number's marks per document (empty when the
// half has none).
HitList separatorMarks(OpenHalf &half, int number);

// The boundaries of field number per document: start and end positions
// alternating, each field covering [start, end).
HitList fieldBoundaries(OpenHalf &half, uint16_t number);

// Every document of the half's document table, one record (1, 0) each.
HitList wholeDocuments(OpenHalf &half);

// The number of documents the half holds, from its header alone: its
// document table has one entry per document, so nothing of the table is
// read.
int32_t documentCount(const OpenHalf &half);

// Unites hit lists by document, positions ascending and distinct.
HitList unite(std::vector<HitList> lists);

}  // namespace ndx

#endif  // NDX_SEARCH_MATCH_WORD_LOOKUP_H
