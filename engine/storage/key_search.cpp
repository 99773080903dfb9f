// Finding a key in a key file: narrowing by the first-character directory
// for grams, then bisection. Large ranges are halved by reading one key at a
// time; once a range is small enough it is read in one block and bisected in
// memory. Both phases run the same bisection over a record fetcher, which
// a file opened for reading serves from what earlier finds kept.
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "frame/status.h"
#include "storage/key_file.h"
#include "storage/storage_errcodes.h"

namespace ndx {
namespace {

constexpr int32_t kSingleSeek = 361;
constexpr int32_t kSingleRead = 362;
constexpr int32_t kDiskStructure = 363;
constexpr int32_t kContinuationRead = 364;
constexpr int32_t kBlockSeek = 365;
constexpr int32_t kBlockRead = 366;
constexpr int32_t kMemoryStructure = 367;
constexpr int64_t kSingleRecordBlockLimit = 2339;
constexpr int64_t kWordBlockLimit = 2340;
constexpr unsigned kMaxDirectoryCharWidth = 4;

struct Range {
    int64_t lo;
    int64_t hi;
};

// The key whose records cover index inside r. A 'V' probe that lands on a
// continuation steps back to its head; anything else out of place is 17.
template <class Fetch>
std::pair<int64_t, Key> keyCovering(Fetch &fetch, int64_t index, Range r, uint8_t head_kind, int32_t structure_code) {
    const uint8_t *raw = fetch(index, false);
    int64_t start = index;
    if (head_kind == kind::kWord && raw[0] == kind::kContinuation) {
        start = index - raw[2];
        if (raw[2] == 0 || start < r.lo) fail(kUnexpectedError, structure_code);
        raw = fetch(start, false);
    }
    if (raw[0] != head_kind) fail(kUnexpectedError, structure_code);
    Key key;
    key.head = decodeKeyRecord(raw);
    const std::size_t n = key.head.record_count;
    if (n == 0 || (n > 1 && head_kind != kind::kWord) || start + static_cast<int64_t>(n) > r.hi) {
        fail(kUnexpectedError, structure_code);
    }
    for (std::size_t i = 1; i < n; ++i) {
        const ContinuationRecord c = decodeContinuationRecord(fetch(start + static_cast<int64_t>(i), true));
        if (!isContinuationOf(c, n, i)) fail(kUnexpectedError, structure_code);
        key.continuations.push_back(c);
    }
    return {start, std::move(key)};
}

// Halves r while it holds more than limit records. True when the probe was
// found (then result holds it).
template <class Fetch>
bool bisect(Fetch &fetch, Range &r, int64_t limit, const Key &probe, int32_t structure_code, FindResult &result) {
    while (r.hi - r.lo > limit) {
        const int64_t mid = r.lo + (r.hi - r.lo) / 2;
        auto [start, key] = keyCovering(fetch, mid, r, probe.head.kind, structure_code);
        const int c = compareKeys(probe, key);
        if (c == 0) {
            result = FindResult{true, start, std::move(key)};
            return true;
        }
        if (c < 0) {
            r.hi = start;
        } else {
            r.lo = start + static_cast<int64_t>(key.recordCount());
        }
    }
    return false;
}

// The first index in [lo, hi) for which pred holds, pred being false and
// then true along the range.
template <class Pred>
std::size_t firstWhere(std::size_t lo, std::size_t hi, Pred pred) {
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (pred(mid)) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

// The 'F' records that can hold a gram: those of the directory entry of its
// first character (an empty range where the key would stand when there is
// none), or the whole 'F' group without a usable directory. Entries are
// clamped to the group, so a damaged directory can only narrow the search.
Range gramRange(const KeyFileHeader &h, const KeyFileLayout &l, std::span<const FirstCharEntry> dir, const Key &probe) {
    const unsigned width = h.char_width;
    if (dir.empty() || width == 0 || width > kMaxDirectoryCharWidth) return {l.d_end, l.f_end};
    const std::size_t n = dir.size();
    auto next_start = [&](std::size_t e) { return e + 1 < n ? int64_t{dir[e + 1].record_index} : l.f_end; };
    auto clamp = [&](int64_t v) { return std::clamp(v, l.d_end, l.f_end); };
    auto compare = [&](std::size_t e) { return std::memcmp(dir[e].first_char, probe.head.key, width); };

    const std::size_t first_gram_entry = firstWhere(0, n, [&](std::size_t e) { return next_start(e) > l.d_end; });
    const std::size_t e = firstWhere(first_gram_entry, n, [&](std::size_t i) { return compare(i) >= 0; });
    if (e < n && compare(e) == 0) {
        const int64_t start = clamp(dir[e].record_index);
        return {start, std::max(start, clamp(next_start(e)))};
    }
    const int64_t at = e < n ? clamp(dir[e].record_index) : l.f_end;
    return {at, at};
}

}  // namespace

void KeyFindCache::keepRecord(int64_t index, const uint8_t *bytes) {
    if (records_.size() >= kMaxRecords) records_.clear();
    std::copy_n(bytes, kKeyRecordSize, records_[index].begin());
}

const std::vector<uint8_t> &KeyFindCache::keepBlock(int64_t lo, int64_t hi, std::vector<uint8_t> bytes) {
    if (block_bytes_ + bytes.size() > kMaxBlockBytes) {
        blocks_.clear();
        block_bytes_ = 0;
    }
    block_bytes_ += bytes.size();
    Block &kept = blocks_[lo];
    kept = Block{hi, std::move(bytes)};
    return kept.bytes;
}

// The records [lo, hi) read in one block, or the block kept from an
// earlier find. A file not opened for reading reads it into the scratch
// block of the find.
const std::vector<uint8_t> &KeyFile::recordBlock(const KeyFileLayout &layout, int64_t lo, int64_t hi) {
    if (find_cache_) {
        if (const std::vector<uint8_t> *kept = find_cache_->block(lo, hi)) return *kept;
    }
    const auto records = static_cast<std::size_t>(hi - lo);
    std::vector<uint8_t> bytes(records * kKeyRecordSize);
    if (records != 0) readRawRecords(layout.recordOffset(lo), records, bytes.data(), kBlockSeek, kBlockRead);
    if (find_cache_) return find_cache_->keepBlock(lo, hi, std::move(bytes));
    scratch_block_ = std::move(bytes);
    return scratch_block_;
}

FindResult KeyFile::findKey(const KeyFileHeader &h, std::span<const FirstCharEntry> directory, const Key &probe) {
    const KeyFileLayout layout = regions(h);
    Range r;
    int64_t limit = kSingleRecordBlockLimit;
    switch (probe.head.kind) {
        case kind::kField:
            r = {0, layout.d_end};
            break;
        case kind::kGram:
            r = gramRange(h, layout, directory, probe);
            break;
        case kind::kWord:
            r = {layout.f_end, layout.v_end};
            limit = kWordBlockLimit;
            break;
        default:
            fail(kUnexpectedError, errcode::kFindKindUnknown);
    }

    FindResult result;
    uint8_t record[kKeyRecordSize];
    auto from_disk = [&](int64_t index, bool continuation) -> const uint8_t * {
        if (find_cache_) {
            if (const KeyFindCache::Record *kept = find_cache_->record(index)) {
                std::memcpy(record, kept->data(), kKeyRecordSize);
                return record;
            }
        }
        readRawRecords(layout.recordOffset(index), 1, record, kSingleSeek,
                       continuation ? kContinuationRead : kSingleRead);
        if (find_cache_) find_cache_->keepRecord(index, record);
        return record;
    };
    if (bisect(from_disk, r, limit, probe, kDiskStructure, result)) return result;

    const Range block_range = r;
    const std::vector<uint8_t> &block = recordBlock(layout, r.lo, r.hi);
    auto from_block = [&](int64_t index, bool) -> const uint8_t * {
        if (index < block_range.lo || index >= block_range.hi) fail(kUnexpectedError, kMemoryStructure);
        return block.data() + static_cast<std::size_t>(index - block_range.lo) * kKeyRecordSize;
    };
    if (bisect(from_block, r, 0, probe, kMemoryStructure, result)) return result;
    result.index = r.lo;
    return result;
}

}  // namespace ndx
