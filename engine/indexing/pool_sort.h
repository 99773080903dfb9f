// Sorting the postings pool into key order for a flush.
//
// Head records are collected into three groups, each sorted stably, so the
// registration order (document, then position) survives inside every key
// without comparing document numbers:
//   1. separator records by kind (byte 7), then the field-boundary records
//      (kind ')') among them by their six key bytes, by counting sorts;
//   2. gram records ('F') by bytes 1-6: three passes of a counting sort over
//      16-bit digits, least significant first, a pass skipped when all
//      records share a digit;
//   3. word records ('V') by their whole stored key (head bytes, then the
//      continuation bytes, zero-padded to the longest key), then by record
//      count: each distinct key is numbered through a hash table, the
//      distinct keys are sorted once, and the records are placed by a
//      counting sort on their key's rank, so the work grows with the
//      records plus the distinct keys' sort, not with key length × records.
// Consecutive records with the same kind and key form one key; its postings
// are the records' (document, position) pairs in sorted order.
#ifndef NDX_INDEXING_POOL_SORT_H
#define NDX_INDEXING_POOL_SORT_H

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "indexing/pool_record.h"

namespace ndx {

enum class KeyGroup { kSeparator, kField, kGram, kWord };

struct SortedPool {
    std::vector<uint32_t> separators;  // separator and field records
    std::vector<uint32_t> grams;
    std::vector<uint32_t> words;
};

// before_words, when given, is called between the gram and the word sort
// (the flush logs the second sort there).
SortedPool sortPool(std::span<const PoolRecord> records, const std::function<void()> &before_words = {});

// One key of a sorted pool and the head records that carry its postings.
struct PoolKey {
    KeyGroup group;
    uint8_t kind;               // separator kind, else ')'
    std::vector<uint8_t> key;   // stored key bytes (words: head, then what each continuation holds)
    uint8_t record_count;       // records per registration (words), else 1
    std::span<const uint32_t> postings;  // indexes of the head records
};

// Calls visit for every key in write order: separators, fields, grams,
// words. Raises 17 when documents or positions of a key go backwards.
void forEachKey(std::span<const PoolRecord> records, const SortedPool &sorted,
                const std::function<void(const PoolKey &)> &visit);

}  // namespace ndx

#endif  // NDX_INDEXING_POOL_SORT_H
