/*
 * Fills a flat vector of pool records, one registration per add: a head record holding type, key
 * bytes, document, position and byte 16, followed for long word keys by continuation records. When
 * free records run short, add calls makeRoom until the registration fits. makeRoom either flushes
 * earlier documents and slides the current one to the front, grows the vector, flushes everything,
 * or grows an empty pool. Each flush hands a prefix of the records to the caller's flush function
 * and sets flushed_.
 */
#include "indexing/postings_pool.h"

#include <algorithm>
#include <new>

#include "frame/status.h"
#include "indexing/build_errcodes.h"
#include "text/key_routines.h"

namespace ndx {
namespace {

constexpr int32_t kKindErrcode = 14;
constexpr int32_t kGrowthErrcode = 222;
constexpr int32_t kPoolErrcode = 519;
constexpr int kWideWidth = 3;

// Kinds 0 through 32 pass, as do the four named kinds; anything else, such as 33, is refused in
// add with kKindErrcode.
bool kindAllowed(uint8_t kind) {
    return kind <= 32 || kind == kKindEndOfDocument || kind == kKindKey || kind == kKindField ||
           kind == kKindStopWord;
}

// Index of the first record of the current document: just after the last
// head record of an earlier document, or 0 when there is none.
std::size_t currentDocumentStart(const std::vector<PoolRecord> &records, std::size_t used, int32_t document) {
    // Scans backwards past continuation records and past heads of the current or a later document.
    // The first earlier head marks the boundary, and a word head's kindOrCount (its record count)
    // steps over its continuations. Example: six records of document 1 then four of document 2
    // stop at index 5 and return 6.
    for (std::size_t i = used; i-- > 0;) {
        const PoolRecord &r = records[i];
        if (r.type() == kTypeContinuation || r.document() >= document) continue;
        return i + (r.type() == kTypeWord ? r.kindOrCount() : 1);
    }
    return 0;
}

}  // namespace

PostingsPool::PostingsPool(int32_t size_bytes, int32_t growth_bytes, PoolLayout layout, FlushFunction flush)
    : growth_bytes_(growth_bytes), layout_(layout), flush_(std::move(flush)) {
    try {
        // The record count is size_bytes divided by the record size, with any remainder dropped;
        // an allocation failure goes to fail with kPoolErrcode.
        records_.resize(static_cast<std::size_t>(size_bytes) / sizeof(PoolRecord));
    } catch (const std::bad_alloc &) {
        fail(kMemoryError, kPoolErrcode);
    }
}

int PostingsPool::recordsForKey(int key_bytes, int width) const {
    // Keys within the head's bytes need one record. Longer keys are converted to stored width, and
    // (stored + 15) / 22 rounds up the bytes past the head's six. A 30-byte key gives 1 + 45 / 22
    // = 3 records; eight three-byte characters (24 bytes, 16 stored) give 1 + 31 / 22 = 2.
    if (key_bytes <= kPoolHeadKeyBytes) return 1;
    const int stored = key_bytes * layout_.stored_width / width;
    return 1 + (stored + 15) / kPoolContinuationKeyBytes;
}

void PostingsPool::add(uint8_t kind, std::span<const uint8_t> key, int32_t length_chars, int32_t document,
                       int32_t position) {
    // The offending document or position number itself is passed as errcode.
    if (document < 0 || document > kMaxDocument) fail(kDocumentNumberTooLarge, document);
    if (position < 1 || position > kMaxPosition) fail(kDocumentTooLarge, position);
    if (!kindAllowed(kind)) fail(kParameterError, kKindErrcode);

    const bool keyed = kind == kKindKey || kind == kKindField || kind == kKindStopWord;
    // Field-kind keys are measured in stored width and other keys in internal width; compaction
    // happens only when that width is three bytes.
    const int width = kind == kKindField ? layout_.stored_width : layout_.char_width;
    const int key_bytes = keyed && length_chars > 0 ? length_chars * width : 0;
    if (key.size() < static_cast<std::size_t>(key_bytes)) fail(kUnexpectedError, kKindErrcode);
    // Keyless registrations and zero-length keys take one record. makeRoom repeats because one
    // call may free or add fewer records than needed.
    const int needed = key_bytes > 0 ? recordsForKey(key_bytes, width) : 1;
    while (records_.size() - used_ < static_cast<std::size_t>(needed)) makeRoom(document);

    // The head reference is taken only after making room, since growing records_ can move its
    // storage. Resetting it zeroes every byte the branches below leave unset.
    PoolRecord &head = records_[used_];
    head = PoolRecord{};
    if (key_bytes > 0) {
        fillWordKey(&head, key.first(static_cast<std::size_t>(key_bytes)), needed, width == kWideWidth);
    } else if (kind == kKindKey) {
        fillKeyedRecord(head, kTypeGram, key, kKindKey);
    } else if (kind == kKindField) {
        fillKeyedRecord(head, kTypeField, key, kKindKey);
    } else {
        head.bytes[0] = layout_.separator_type;
        head.bytes[7] = kind;
    }
    head.setDocument(document);
    head.setPosition(position);
    // Byte 16 is 2 for stop words and 1 for every other registration.
    head.bytes[16] = kind == kKindStopWord ? 2 : 1;
    used_ += static_cast<std::size_t>(needed);
}

void PostingsPool::fillKeyedRecord(PoolRecord &r, uint8_t type, std::span<const uint8_t> key, uint8_t byte7) {
    r.bytes[0] = type;
    std::copy_n(key.begin(), std::min<std::size_t>(key.size(), kPoolHeadKeyBytes), r.bytes + 1);
    r.bytes[7] = byte7;
}

// Word keys: six bytes in the head, 22 in each continuation. Three-byte
// characters are stored compacted to two bytes each; numeric item keys are
// bytes of the stored width already.
void PostingsPool::fillWordKey(PoolRecord *head, std::span<const uint8_t> key, int records, bool compact) {
    std::vector<uint8_t> stored;
    // stored keeps the compacted copy alive while bytes refers to it.
    std::span<const uint8_t> bytes = key;
    if (compact) {
        stored = compactWideChars(key);
        bytes = stored;
    }
    head->bytes[0] = kTypeWord;
    std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), kPoolHeadKeyBytes), head->bytes + 1);
    // The record count goes in byte 7; currentDocumentStart uses it to step over the
    // continuations.
    head->bytes[7] = static_cast<uint8_t>(records);
    std::size_t at = std::min<std::size_t>(bytes.size(), kPoolHeadKeyBytes);
    for (int r = 1; r < records; ++r) {
        PoolRecord &cont = head[r];
        cont = PoolRecord{};
        // Each continuation holds up to 22 bytes after its length byte, and the reset leaves its
        // tail zero; for example, 30 bytes split into 6, 22 and 2.
        const std::size_t n = std::min<std::size_t>(bytes.size() - at, kPoolContinuationKeyBytes);
        cont.bytes[0] = kTypeContinuation;
        cont.bytes[1] = static_cast<uint8_t>(n);
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), n, cont.bytes + 2);
        at += n;
    }
}

void PostingsPool::makeRoom(int32_t document) {
    const std::size_t start = currentDocumentStart(records_, used_, document);
    // Earlier documents go out and the current document's records move to the front; copying
    // forward onto the front handles the overlapping ranges.
    if (start > 0) {
        flushRange(start);
        std::copy(records_.begin() + static_cast<std::ptrdiff_t>(start),
                  records_.begin() + static_cast<std::ptrdiff_t>(used_), records_.begin());
        used_ -= start;
    } else if (growth_bytes_ > 0 && growth_bytes_ + 2 * static_cast<int64_t>(sizeBytes()) < kGrowthLimit) {
        try {
            records_.resize(records_.size() + static_cast<std::size_t>(growth_bytes_) / sizeof(PoolRecord));
        } catch (const std::bad_alloc &) {
            fail(kMemoryError, kGrowthErrcode);
        }
    } else if (used_ > 0) {
        // Here the current document fills the pool from its start, so flushing everything splits
        // it across sections.
        flushAll();
    } else {
        // An empty pool smaller than one registration: take the records.
        records_.resize(records_.size() + kPoolContinuationKeyBytes);
    }
}

void PostingsPool::flushRange(std::size_t count) {
    // A zero count neither calls the flush function nor sets flushed_.
    if (count == 0) return;
    flushed_ = true;
    flush_(std::span<const PoolRecord>(records_.data(), count));
}

void PostingsPool::flushAll() {
    flushRange(used_);
    used_ = 0;
}

}  // namespace ndx
