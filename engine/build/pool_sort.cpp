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

// Word keys are sorted most significant byte first: a stable counting sort
// of the words on key byte j, then the same within each bucket on byte
// j + 1, and so on. A bucket ends when it holds one word, or when no word
// in it has key bytes left (the rest of every key is zero padding, so they
// are equal); equal keys are then ordered by record count. This is the
// order of a stable sort on the keys zero-padded to the longest and then on
// the record count, but a byte is read only while it can still tell words
// apart, so one long word does not make every word as long as it.
class WordSort {
public:
    WordSort(std::span<const PoolRecord> records, std::vector<uint32_t> &order)
        : records_(records), order_(order), scratch_(order.size()) {}

    // The ranges still to sort wait on a stack of their own, so that keys
    // sharing long prefixes do not nest calls.
    void run() {
        std::vector<Range> pending{{0, order_.size(), 0}};
        while (!pending.empty()) {
            const Range r = pending.back();
            pending.pop_back();
            sortRange(r, pending);
        }
    }

private:
    struct Range {
        std::size_t begin;
        std::size_t end;
        int j;  // the key byte that orders the range next
    };

    std::size_t keyLength(uint32_t head) const {
        return static_cast<std::size_t>(kPoolHeadKeyBytes + (records_[head].kindOrCount() - 1) * kPoolContinuationKeyBytes);
    }

    // Orders r on its next distinguishing byte and leaves its buckets on pending.
    void sortRange(Range r, std::vector<Range> &pending) {
        while (r.end - r.begin > 1) {
            const std::span<uint32_t> range(order_.data() + r.begin, r.end - r.begin);
            bool bytes_left = false;
            for (uint32_t head : range) bytes_left = bytes_left || keyLength(head) > static_cast<std::size_t>(r.j);
            if (!bytes_left) {
                sortByRecordCount(range);
                return;
            }
            std::array<uint32_t, 257> counts{};
            for (uint32_t head : range) ++counts[wordKeyByte(records_, head, r.j) + 1u];
            if (std::find(counts.begin() + 1, counts.end(), range.size()) != counts.end()) {
                ++r.j;  // one bucket: nothing to move at this byte
                continue;
            }
            for (std::size_t b = 1; b < counts.size(); ++b) counts[b] += counts[b - 1];
            const std::array<uint32_t, 257> bounds = counts;
            for (uint32_t head : range) scratch_[counts[wordKeyByte(records_, head, r.j)]++] = head;
            std::copy(scratch_.begin(), scratch_.begin() + static_cast<std::ptrdiff_t>(range.size()), range.begin());
            for (std::size_t b = 0; b < 256; ++b) {
                if (bounds[b + 1] - bounds[b] > 1) pending.push_back({r.begin + bounds[b], r.begin + bounds[b + 1], r.j + 1});
            }
            return;
        }
    }

    void sortByRecordCount(std::span<uint32_t> range) {
        std::vector<uint32_t> part(range.begin(), range.end());
        countingSort(part, 256, [&](uint32_t head) { return records_[head].kindOrCount(); });
        std::copy(part.begin(), part.end(), range.begin());
    }

    std::span<const PoolRecord> records_;
    std::vector<uint32_t> &order_;
    std::vector<uint32_t> scratch_;
};

void sortWords(std::span<const PoolRecord> records, std::vector<uint32_t> &order) { WordSort(records, order).run(); }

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
