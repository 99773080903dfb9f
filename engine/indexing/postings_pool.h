// The postings pool: a flat, growable array of 24-byte records that
// document intake fills one registration at a time (see pool_record.h).
//
// When a registration does not fit, the pool makes room in this order:
//   1. if records of earlier documents are in the pool (and the current
//      document does not start at its beginning), those are flushed and the
//      current document's records move to the front;
//   2. else, while growth step + 2 × size stays below 10 MB, the pool grows
//      by the growth step;
//   3. else the whole pool is flushed.
// Flushing hands the records to the flush function (which sorts and writes
// them as one section) and empties the pool.
#ifndef NDX_INDEXING_POSTINGS_POOL_H
#define NDX_INDEXING_POSTINGS_POOL_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "indexing/pool_record.h"

namespace ndx {

struct PoolLayout {
    int char_width = 2;    // internal width of normalized characters (2 or 3)
    int stored_width = 2;  // width of stored word keys (always 2)
    uint8_t separator_type = 'D';
};

class PostingsPool {
public:
    using FlushFunction = std::function<void(std::span<const PoolRecord>)>;

    static constexpr int32_t kMaxDocument = 2147483646;
    static constexpr int32_t kMaxPosition = 0x3FFFFFFF;
    static constexpr int64_t kGrowthLimit = 0xA00000;

    // size_bytes and growth_bytes are multiples of the record size.
    PostingsPool(int32_t size_bytes, int32_t growth_bytes, PoolLayout layout, FlushFunction flush);

    // Registers one occurrence. length_chars is the key length in
    // characters for word keys (kinds ')' and '+', and '*' for numeric
    // items), 0 for grams, field boundaries and keyless kinds.
    void add(uint8_t kind, std::span<const uint8_t> key, int32_t length_chars, int32_t document, int32_t position);

    // Flushes every record in the pool (no-op when empty).
    void flushAll();

    std::size_t recordCount() const { return used_; }
    int32_t sizeBytes() const { return static_cast<int32_t>(records_.size() * sizeof(PoolRecord)); }
    bool flushed() const { return flushed_; }
    // Records needed by a key of key_bytes bytes in characters of width bytes.
    int recordsForKey(int key_bytes, int width) const;

private:
    void makeRoom(int32_t document);
    void flushRange(std::size_t count);
    void fillWordKey(PoolRecord *head, std::span<const uint8_t> key, int records, bool compact);
    void fillKeyedRecord(PoolRecord &r, uint8_t type, std::span<const uint8_t> key, uint8_t byte7);

    std::vector<PoolRecord> records_;
    std::size_t used_ = 0;
    int32_t growth_bytes_;
    PoolLayout layout_;
    FlushFunction flush_;
    bool flushed_ = false;
};

}  // namespace ndx

#endif  // NDX_INDEXING_POSTINGS_POOL_H
