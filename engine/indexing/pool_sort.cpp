#include "indexing/pool_sort.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "frame/status.h"

namespace ndx {
namespace {

constexpr int32_t kUnexpectedRecordErrcode = 20;
constexpr int32_t kDocumentOrderErrcode = 22;
constexpr int32_t kPositionOrderErrcode = 23;
constexpr std::size_t kDigitBuckets = 65536;

// Stable counting sort of order by digit(record index), digits below
// bucket_count. Does nothing when every record has the same digit.
template <class Digit>
void countingSort(std::vector<uint32_t> &order, std::size_t bucket_count, Digit digit) {
    if (order.size() < 2) return;
    std::vector<uint32_t> counts(bucket_count + 1, 0);
    const uint32_t first = digit(order.front());
    bool one_bucket = true;
    for (uint32_t i : order) {
        const uint32_t d = digit(i);
        one_bucket = one_bucket && d == first;
        ++counts[d + 1];
    }
    if (one_bucket) return;
    for (std::size_t b = 1; b <= bucket_count; ++b) counts[b] += counts[b - 1];
    std::vector<uint32_t> sorted(order.size());
    for (uint32_t i : order) sorted[counts[digit(i)]++] = i;
    order.swap(sorted);
}

// Inputs below this size sort a 16-bit digit in two passes of 256 buckets
// (low byte first), which orders exactly as one pass of 65536 buckets but
// does not clear and sum a 65536-entry table for a handful of records.
constexpr std::size_t kSmallSort = 4096;

template <class Digit>
void sortOnDigit16(std::vector<uint32_t> &order, Digit digit) {
    if (order.size() >= kSmallSort) {
        countingSort(order, kDigitBuckets, digit);
        return;
    }
    countingSort(order, 256, [&](uint32_t i) { return digit(i) & 0xFFu; });
    countingSort(order, 256, [&](uint32_t i) { return digit(i) >> 8; });
}

uint32_t digitAt(const uint8_t *key, int offset) {
    return static_cast<uint32_t>(key[offset]) << 8 | key[offset + 1];
}

// Least significant digit first over the six head key bytes.
void sortOnHeadKey(std::span<const PoolRecord> records, std::vector<uint32_t> &order) {
    for (int offset = 4; offset >= 0; offset -= 2) {
        sortOnDigit16(order, [&](uint32_t i) { return digitAt(records[i].headKey(), offset); });
    }
}

// Word keys are sorted as distinct keys, not as occurrences. Every distinct
// word key gets a number on its first occurrence (a hash table over the key
// bytes), the distinct keys are sorted once by comparison, and then the
// occurrences are placed by a stable counting sort on their key's rank, so
// that the occurrences of a key keep their registration order.
//
// Two occurrences are the same key here when they have the same record count
// and the same bytes in the key areas of their records (head bytes 1-6,
// continuation bytes 2-23, zero-padded). Keys are ordered by those bytes
// zero-padded to the longest key, then by record count. This is the order of
// a stable sort of the occurrences on their zero-padded stored keys and then
// on the record count.
class WordKeys {
public:
    explicit WordKeys(std::span<const PoolRecord> records) : records_(records) {}

    // The number of the key whose head record is head.
    uint32_t intern(uint32_t head) {
        if (2 * (heads_.size() + 1) > slots_.size()) grow();
        const uint64_t h = hashOf(head);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t s = static_cast<std::size_t>(h) & mask;; s = (s + 1) & mask) {
            const uint32_t slot = slots_[s];
            if (slot == 0) {
                heads_.push_back(head);
                hashes_.push_back(h);
                slots_[s] = static_cast<uint32_t>(heads_.size());
                return static_cast<uint32_t>(heads_.size() - 1);
            }
            if (hashes_[slot - 1] == h && sameWordKey(heads_[slot - 1], head)) return slot - 1;
        }
    }

    // The rank of every key number in key order.
    std::vector<uint32_t> ranks() const {
        std::vector<uint32_t> by_order(heads_.size());
        for (uint32_t id = 0; id < by_order.size(); ++id) by_order[id] = id;
        std::sort(by_order.begin(), by_order.end(),
                  [&](uint32_t a, uint32_t b) { return compareWordKeys(heads_[a], heads_[b]) < 0; });
        std::vector<uint32_t> rank(heads_.size());
        for (uint32_t r = 0; r < by_order.size(); ++r) rank[by_order[r]] = r;
        return rank;
    }

    std::size_t size() const { return heads_.size(); }

private:
    static uint64_t load64(const uint8_t *p) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    }
    static uint64_t mix(uint64_t h, uint64_t v) {
        h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        return h * 0xFF51AFD7ED558CCDull;
    }

    // Over bytes 0-7 of the head (type, key bytes, record count) and the 22
    // key bytes of every continuation record.
    uint64_t hashOf(uint32_t head) const {
        const PoolRecord &r = records_[head];
        uint64_t h = mix(0, load64(r.bytes));
        for (uint32_t c = 1; c < r.kindOrCount(); ++c) {
            const uint8_t *key = records_[head + c].continuationKey();
            h = mix(mix(mix(h, load64(key)), load64(key + 8)), load64(key + 14));
        }
        return h ^ (h >> 29);
    }

    bool sameWordKey(uint32_t a, uint32_t b) const {
        const PoolRecord &x = records_[a];
        if (std::memcmp(x.bytes, records_[b].bytes, 8) != 0) return false;
        for (uint32_t c = 1; c < x.kindOrCount(); ++c) {
            if (std::memcmp(records_[a + c].continuationKey(), records_[b + c].continuationKey(),
                            kPoolContinuationKeyBytes) != 0) {
                return false;
            }
        }
        return true;
    }

    // The key area of continuation c of a key, or nullptr past its records.
    const uint8_t *continuationArea(uint32_t head, uint32_t c) const {
        return c < records_[head].kindOrCount() ? records_[head + c].continuationKey() : nullptr;
    }

    // Negative, zero or positive as key a sorts before, with or after key b.
    int compareWordKeys(uint32_t a, uint32_t b) const {
        static constexpr uint8_t kZeros[kPoolContinuationKeyBytes] = {};
        if (const int d = std::memcmp(records_[a].headKey(), records_[b].headKey(), kPoolHeadKeyBytes); d != 0) return d;
        const uint32_t count_a = records_[a].kindOrCount();
        const uint32_t count_b = records_[b].kindOrCount();
        for (uint32_t c = 1; c < std::max(count_a, count_b); ++c) {
            const uint8_t *x = continuationArea(a, c);
            const uint8_t *y = continuationArea(b, c);
            const int d = std::memcmp(x != nullptr ? x : kZeros, y != nullptr ? y : kZeros, kPoolContinuationKeyBytes);
            if (d != 0) return d;
        }
        return static_cast<int>(count_a) - static_cast<int>(count_b);
    }

    void grow() {
        std::vector<uint32_t> bigger(std::max<std::size_t>(1024, slots_.size() * 2), 0);
        const std::size_t mask = bigger.size() - 1;
        for (uint32_t id = 0; id < heads_.size(); ++id) {
            std::size_t s = static_cast<std::size_t>(hashes_[id]) & mask;
            while (bigger[s] != 0) s = (s + 1) & mask;
            bigger[s] = id + 1;
        }
        slots_.swap(bigger);
    }

    std::span<const PoolRecord> records_;
    std::vector<uint32_t> slots_;   // key number + 1, 0 for a free slot
    std::vector<uint32_t> heads_;   // per key number: the head record of its first occurrence
    std::vector<uint64_t> hashes_;  // per key number
};

void sortWords(std::span<const PoolRecord> records, std::vector<uint32_t> &order) {
    if (order.size() < 2) return;
    WordKeys keys(records);
    std::vector<uint32_t> key_of(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) key_of[i] = keys.intern(order[i]);
    std::vector<uint32_t> rank = keys.ranks();
    std::vector<uint32_t> start(keys.size() + 1, 0);
    for (uint32_t k : key_of) ++start[rank[k] + 1];
    for (std::size_t r = 1; r < start.size(); ++r) start[r] += start[r - 1];
    std::vector<uint32_t> sorted(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) sorted[start[rank[key_of[i]]]++] = order[i];
    order.swap(sorted);
}

// The key bytes of a head record into key: none for separators, six for
// grams and fields; for words the head's six and then the bytes each
// continuation record holds.
void storeKey(std::span<const PoolRecord> records, uint32_t head, KeyGroup group, std::vector<uint8_t> &key) {
    const PoolRecord &r = records[head];
    key.clear();
    if (group == KeyGroup::kSeparator) return;
    key.insert(key.end(), r.headKey(), r.headKey() + kPoolHeadKeyBytes);
    if (group != KeyGroup::kWord) return;
    for (uint32_t c = 1; c < r.kindOrCount(); ++c) {
        const PoolRecord &cont = records[head + c];
        key.insert(key.end(), cont.continuationKey(), cont.continuationKey() + cont.continuationLength());
    }
}

bool sameKey(std::span<const PoolRecord> records, uint32_t a, uint32_t b, KeyGroup group) {
    const PoolRecord &x = records[a];
    const PoolRecord &y = records[b];
    if (x.kindOrCount() != y.kindOrCount()) return false;
    if (group == KeyGroup::kSeparator) return true;
    if (!std::equal(x.headKey(), x.headKey() + kPoolHeadKeyBytes, y.headKey())) return false;
    if (group != KeyGroup::kWord) return true;
    for (uint32_t c = 1; c < x.kindOrCount(); ++c) {
        const PoolRecord &cx = records[a + c];
        const PoolRecord &cy = records[b + c];
        if (cx.continuationLength() != cy.continuationLength() ||
            !std::equal(cx.continuationKey(), cx.continuationKey() + kPoolContinuationKeyBytes, cy.continuationKey())) {
            return false;
        }
    }
    return true;
}

void checkPostingOrder(std::span<const PoolRecord> records, std::span<const uint32_t> postings) {
    for (std::size_t k = 1; k < postings.size(); ++k) {
        const PoolRecord &prev = records[postings[k - 1]];
        const PoolRecord &cur = records[postings[k]];
        if (cur.document() < prev.document()) fail(kUnexpectedError, kDocumentOrderErrcode);
        if (cur.document() == prev.document() && cur.position() < prev.position()) {
            fail(kUnexpectedError, kPositionOrderErrcode);
        }
    }
}

// The sorted order visits the pool's records out of their place in memory;
// the scan for a key's extent asks for the record some steps ahead, so that
// it is in the cache when the scan and the writing of the postings get there.
constexpr std::size_t kPrefetchDistance = 16;

void prefetchAhead(std::span<const PoolRecord> records, std::span<const uint32_t> order, std::size_t at) {
    if (at + kPrefetchDistance < order.size()) __builtin_prefetch(&records[order[at + kPrefetchDistance]]);
}

void visitGroup(std::span<const PoolRecord> records, std::span<const uint32_t> order, KeyGroup group,
                const std::function<void(const PoolKey &)> &visit) {
    PoolKey key{group, 0, {}, 1, {}};  // one key object, its byte buffer kept from key to key
    std::size_t begin = 0;
    while (begin < order.size()) {
        std::size_t end = begin + 1;
        for (; end < order.size(); ++end) {
            prefetchAhead(records, order, end);
            if (!sameKey(records, order[begin], order[end], group)) break;
        }
        const PoolRecord &head = records[order[begin]];
        const bool word = group == KeyGroup::kWord;
        key.kind = word ? kKindKey : head.kindOrCount();
        key.record_count = word ? head.kindOrCount() : 1;
        storeKey(records, order[begin], group, key.key);
        key.postings = order.subspan(begin, end - begin);
        checkPostingOrder(records, key.postings);
        visit(key);
        begin = end;
    }
}

bool isFieldRecord(const PoolRecord &r) { return r.type() == kTypeField && r.kindOrCount() == kKindKey; }

}  // namespace

SortedPool sortPool(std::span<const PoolRecord> records, const std::function<void()> &before_words) {
    SortedPool sorted;
    for (uint32_t i = 0; i < records.size(); ++i) {
        const PoolRecord &r = records[i];
        switch (r.type()) {
            case kTypeContinuation: break;
            case kTypeGram: sorted.grams.push_back(i); break;
            case kTypeWord: sorted.words.push_back(i); break;
            default:
                if (r.kindOrCount() > kLastSeparatorKind && !isFieldRecord(r)) {
                    fail(kUnexpectedError, kUnexpectedRecordErrcode);
                }
                sorted.separators.push_back(i);
        }
    }
    countingSort(sorted.separators, 256, [&](uint32_t i) { return records[i].kindOrCount(); });
    // Field records carry the largest kind, so they stand at the end.
    const auto fields = std::find_if(sorted.separators.begin(), sorted.separators.end(),
                                     [&](uint32_t i) { return isFieldRecord(records[i]); });
    std::vector<uint32_t> field_order(fields, sorted.separators.end());
    sortOnHeadKey(records, field_order);
    std::copy(field_order.begin(), field_order.end(), fields);
    sortOnHeadKey(records, sorted.grams);
    if (before_words) before_words();
    sortWords(records, sorted.words);
    return sorted;
}

void forEachKey(std::span<const PoolRecord> records, const SortedPool &sorted,
                const std::function<void(const PoolKey &)> &visit) {
    const std::span<const uint32_t> separators(sorted.separators);
    const auto fields = std::find_if(separators.begin(), separators.end(),
                                     [&](uint32_t i) { return isFieldRecord(records[i]); });
    const auto split = static_cast<std::size_t>(fields - separators.begin());
    visitGroup(records, separators.first(split), KeyGroup::kSeparator, visit);
    visitGroup(records, separators.subspan(split), KeyGroup::kField, visit);
    visitGroup(records, sorted.grams, KeyGroup::kGram, visit);
    visitGroup(records, sorted.words, KeyGroup::kWord, visit);
}

}  // namespace ndx
