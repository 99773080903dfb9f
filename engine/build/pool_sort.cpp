#include "build/pool_sort.h"

#include <algorithm>
#include <array>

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

// Byte j of a word key: six head bytes, then 22 per continuation record,
// zero past the key's end.
uint8_t wordKeyByte(std::span<const PoolRecord> records, uint32_t head, int j) {
    if (j < kPoolHeadKeyBytes) return records[head].headKey()[j];
    const int cont = 1 + (j - kPoolHeadKeyBytes) / kPoolContinuationKeyBytes;
    if (cont >= records[head].kindOrCount()) return 0;
    return records[head + static_cast<uint32_t>(cont)].continuationKey()[(j - kPoolHeadKeyBytes) % kPoolContinuationKeyBytes];
}

// The passes read the zero-padded keys from one contiguous copy, indexed
// by the word's place in `order` before the sort, instead of following
// each head to its continuation records again in every pass.
void sortWords(std::span<const PoolRecord> records, std::vector<uint32_t> &order) {
    int max_records = 1;
    for (uint32_t i : order) max_records = std::max<int>(max_records, records[i].kindOrCount());
    const auto key_length = static_cast<std::size_t>(kPoolHeadKeyBytes + (max_records - 1) * kPoolContinuationKeyBytes);
    std::vector<uint8_t> keys(order.size() * key_length);
    std::vector<uint32_t> places(order.size());
    for (uint32_t w = 0; w < order.size(); ++w) {
        places[w] = w;
        for (std::size_t j = 0; j < key_length; ++j) {
            keys[w * key_length + j] = wordKeyByte(records, order[w], static_cast<int>(j));
        }
    }
    countingSort(places, 256, [&](uint32_t w) { return records[order[w]].kindOrCount(); });
    for (std::size_t offset = key_length - 2;; offset -= 2) {
        sortOnDigit16(places, [&](uint32_t w) { return digitAt(keys.data() + w * key_length, static_cast<int>(offset)); });
        if (offset == 0) break;
    }
    std::vector<uint32_t> sorted(order.size());
    for (std::size_t k = 0; k < places.size(); ++k) sorted[k] = order[places[k]];
    order.swap(sorted);
}

// The key bytes of a head record: six for grams and fields; for words the
// head's six and then the bytes each continuation record holds.
std::vector<uint8_t> storedKey(std::span<const PoolRecord> records, uint32_t head, KeyGroup group) {
    const PoolRecord &r = records[head];
    if (group == KeyGroup::kSeparator) return {};
    std::vector<uint8_t> key(r.headKey(), r.headKey() + kPoolHeadKeyBytes);
    if (group != KeyGroup::kWord) return key;
    for (uint32_t c = 1; c < r.kindOrCount(); ++c) {
        const PoolRecord &cont = records[head + c];
        key.insert(key.end(), cont.continuationKey(), cont.continuationKey() + cont.continuationLength());
    }
    return key;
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

void visitGroup(std::span<const PoolRecord> records, std::span<const uint32_t> order, KeyGroup group,
                const std::function<void(const PoolKey &)> &visit) {
    std::size_t begin = 0;
    while (begin < order.size()) {
        std::size_t end = begin + 1;
        while (end < order.size() && sameKey(records, order[begin], order[end], group)) ++end;
        const PoolRecord &head = records[order[begin]];
        PoolKey key{group, head.kindOrCount(), storedKey(records, order[begin], group), 1, order.subspan(begin, end - begin)};
        if (group == KeyGroup::kWord) {
            key.kind = kKindKey;
            key.record_count = head.kindOrCount();
        }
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
