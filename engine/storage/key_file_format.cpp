/*
 * Converts key-file structures between file byte order and host order, decodes raw records, and
 * builds and compares headers and keys. Headers start from newKeyFileHeader. emptyHeaderLike
 * carries one header's settings into a fresh one, and matchBasicInformation raises on the first
 * setting two headers disagree on. Key::word splits a long key over a head record and continuation
 * records, Key::bytes joins them back, and compareKeys orders keys by their bytes.
 */
#include "storage/key_file_format.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "frame/status.h"
#include "storage/big_endian.h"
#include "storage/storage_errcodes.h"

namespace ndx {
namespace {

// Site codes that name which check in matchBasicInformation failed.
constexpr int32_t kVersionMismatchSite = 233;
constexpr int32_t kGramOrWidthSite = 234;
constexpr int32_t kVvglengthSite = 235;
constexpr int32_t kThresholdSite = 297;
constexpr int32_t kBlockSizeSite = 298;
constexpr int32_t kAttributeSite = 236;
constexpr int32_t kMarkSite = 237;
constexpr int32_t kSlotKindSite = 238;

bool hasVersionTag(const KeyFileHeader &h) { return std::memcmp(h.version, kVersionTag, sizeof kVersionTag) == 0; }

}  // namespace

// Only the listed fields are flipped; the kind, record count and key bytes are left as they are.
void flipByteOrder(KeyRecord &r) {
    be::flip(r.offset_high);
    be::flip(r.offset_low);
    be::flip(r.posting_length);
    be::flip(r.last_docno);
    be::flip(r.doc_count);
}

void flipByteOrder(ContinuationRecord &r) { be::flip(r.key_length); }

void flipByteOrder(KeyFileHeader &h) {
    be::flip(h.gram_length);
    be::flip(h.char_width);
    be::flip(h.create_attribute);
    be::flip(h.xgram_length);
    for (int32_t *field : {&h.highest_last_docno, &h.highest_docno, &h.vvglength, &h.fd_key_count,
                           &h.fd_record_count, &h.v_key_count, &h.v_record_count, &h.directory_count,
                           &h.posting_mb, &h.doc_count, &h.x_passed_count, &h.d_key_count, &h.doc_table_count}) {
        be::flip(*field);
    }
    be::flip(h.write_time);
    for (uint16_t *field : {&h.stored_width, &h.sb_block_kb, &h.nd_block_kb, &h.lf_block_kb}) be::flip(*field);
    be::flip(h.block_threshold);
    // Each separator slot is a full key record and is converted like one.
    for (KeyRecord &slot : h.slots) flipByteOrder(slot);
}

void flipByteOrder(FirstCharEntry &e) {
    be::flip(e.record_index);
    be::flip(e.posting_sum);
    be::flip(e.rank);
}

void flipByteOrder(DocTableEntry &e) {
    be::flip(e.docno);
    be::flip(e.values[0]);
    be::flip(e.values[1]);
}

KeyRecord decodeKeyRecord(const uint8_t *raw) {
    KeyRecord r;
    // raw must hold a whole record. Copying it first lets the record come from any byte offset in
    // a buffer.
    std::memcpy(&r, raw, sizeof r);
    flipByteOrder(r);
    return r;
}

ContinuationRecord decodeContinuationRecord(const uint8_t *raw) {
    ContinuationRecord c;
    std::memcpy(&c, raw, sizeof c);
    flipByteOrder(c);
    return c;
}

bool isContinuationOf(const ContinuationRecord &c, std::size_t n, std::size_t index) {
    // Continuation i of an n-record key must state both n and i, so misplaced records or records
    // from another key are caught.
    return c.kind == kind::kContinuation && c.record_count == n && c.index == index;
}

KeyFileHeader newKeyFileHeader(uint8_t separator_type_byte) {
    KeyFileHeader h;
    // Every field starts at zero. The docno fields then get -1, and each slot becomes a one-record
    // key whose first byte is its slot number.
    std::memset(&h, 0, sizeof h);
    std::memcpy(h.version, kVersionTag, sizeof kVersionTag);
    h.highest_last_docno = -1;
    h.highest_docno = -1;
    for (std::size_t i = 0; i < kSeparatorSlots; ++i) {
        KeyRecord &slot = h.slots[i];
        slot.kind = separator_type_byte;
        slot.record_count = 1;
        slot.key[0] = static_cast<uint8_t>(i);
        slot.last_docno = -1;
    }
    return h;
}

KeyFileHeader emptyHeaderLike(const KeyFileHeader &h) {
    // Settings are copied, while counts, docnos and slot contents start fresh; only each slot's
    // kind is carried over.
    KeyFileHeader t = newKeyFileHeader(h.slots[0].kind);
    t.gram_length = h.gram_length;
    t.char_width = h.char_width;
    t.codepage = h.codepage;
    t.index_purpose = h.index_purpose;
    t.disable = h.disable;
    t.word_rule = h.word_rule;
    std::copy(std::begin(h.marks), std::end(h.marks), std::begin(t.marks));
    t.xgram_length = h.xgram_length;
    t.vvglength = h.vvglength;
    t.stored_width = h.stored_width;
    t.sb_block_kb = h.sb_block_kb;
    t.nd_block_kb = h.nd_block_kb;
    t.lf_block_kb = h.lf_block_kb;
    t.block_threshold = h.block_threshold;
    t.stop_word_flag = h.stop_word_flag;
    for (std::size_t i = 0; i < kSeparatorSlots; ++i) t.slots[i].kind = h.slots[i].kind;
    return t;
}

void matchBasicInformation(const KeyFileHeader &a, const KeyFileHeader &b) {
    // The checks run in a fixed order and the first difference raises, so the site code names that
    // one setting.
    if (!hasVersionTag(a) || !hasVersionTag(b)) fail(kVersionMismatch, kVersionMismatchSite);
    // Xgram lengths are compared as effective lengths, not as stored.
    if (a.gram_length != b.gram_length || a.effectiveXgramLength() != b.effectiveXgramLength() ||
        a.char_width != b.char_width) {
        fail(kBasicInfoMismatch, kGramOrWidthSite);
    }
    if (a.vvglength != b.vvglength) fail(kBasicInfoMismatch, kVvglengthSite);
    if (a.block_threshold != b.block_threshold) fail(kBasicInfoMismatch, kThresholdSite);
    if (a.sb_block_kb != b.sb_block_kb || a.nd_block_kb != b.nd_block_kb || a.lf_block_kb != b.lf_block_kb) {
        fail(kBasicInfoMismatch, kBlockSizeSite);
    }
    if (a.codepage != b.codepage || a.index_purpose != b.index_purpose || a.disable != b.disable ||
        a.word_rule != b.word_rule || a.create_attribute != b.create_attribute) {
        fail(kBasicInfoMismatch, kAttributeSite);
    }
    if (std::memcmp(a.marks, b.marks, sizeof a.marks) != 0) fail(kBasicInfoMismatch, kMarkSite);
    for (std::size_t i = 0; i < kSeparatorSlots; ++i) {
        if (a.slots[i].kind != b.slots[i].kind) fail(kBasicInfoMismatch, kSlotKindSite);
    }
}

bool passesXIndexTest(const KeyFileHeader &h, const KeyRecord &head) {
    const uint8_t mark = h.marks[3];
    const unsigned width = h.stored_width;
    // The head key's byte at stored_width − 1 must equal mark 3; with width 2, that is key[1]. A
    // zero mark, or a width outside the head key, fails the test.
    return mark != 0 && width >= 1 && width <= kHeadKeyBytes && head.key[width - 1] == mark;
}

Key Key::word(std::span<const uint8_t> bytes) {
    if (bytes.size() > kMaxKeyLength) fail(kUnexpectedError, errcode::kKeyTooLong);
    const std::size_t length = bytes.size();
    // One head record plus continuations for the remaining bytes, rounded up. For example, a key
    // one byte longer than the head needs two records.
    const std::size_t records =
        length <= kHeadKeyBytes ? 1 : 1 + (length - kHeadKeyBytes + kContinuationKeyBytes - 1) / kContinuationKeyBytes;
    Key key;
    key.head.kind = kind::kWord;
    key.head.record_count = static_cast<uint8_t>(records);
    std::memcpy(key.head.key, bytes.data(), std::min(length, kHeadKeyBytes));
    for (std::size_t i = 1; i < records; ++i) {
        ContinuationRecord c{};
        c.kind = kind::kContinuation;
        c.record_count = static_cast<uint8_t>(records);
        c.index = static_cast<uint8_t>(i);
        // Only the first continuation records the total length; later ones carry 0.
        c.key_length = i == 1 ? static_cast<uint16_t>(length) : 0;
        const std::size_t first = kHeadKeyBytes + (i - 1) * kContinuationKeyBytes;
        // The last continuation gets only the remaining bytes.
        std::memcpy(c.key, bytes.data() + first, std::min(length - first, kContinuationKeyBytes));
        key.continuations.push_back(c);
    }
    return key;
}

Key Key::single(uint8_t key_kind, std::span<const uint8_t> bytes) {
    if (bytes.size() > kHeadKeyBytes) fail(kUnexpectedError, errcode::kKeyTooLong);
    Key key;
    key.head.kind = key_kind;
    key.head.record_count = 1;
    // Only bytes.size() bytes are copied into the head key.
    std::memcpy(key.head.key, bytes.data(), bytes.size());
    return key;
}

std::vector<uint8_t> Key::bytes(unsigned width) const {
    if (!continuations.empty()) {
        std::vector<uint8_t> out(head.key, head.key + kHeadKeyBytes);
        for (const ContinuationRecord &c : continuations) out.insert(out.end(), c.key, c.key + kContinuationKeyBytes);
        // The joined bytes are cut to the length stored in the first continuation.
        out.resize(std::min<std::size_t>(out.size(), continuations.front().key_length));
        return out;
    }
    // A width of 0, or one wider than the head key, falls back to single bytes.
    const std::size_t step = width == 0 || width > kHeadKeyBytes ? 1 : width;
    std::size_t length = 0;
    for (std::size_t start = 0; start + step <= kHeadKeyBytes; start += step) {
        // The length ends after the last unit with a nonzero byte, so zero units inside the key
        // are kept and only trailing ones are cut. For example, width 2 over a, 2, 0, 0, b, 2 and
        // then zeros gives length 6.
        if (std::any_of(head.key + start, head.key + start + step, [](uint8_t b) { return b != 0; })) {
            length = start + step;
        }
    }
    return std::vector<uint8_t>(head.key, head.key + length);
}

int compareKeys(const Key &a, const Key &b) {
    // Head bytes decide first, then continuation bytes pair by pair. On a tie, the key with fewer
    // records sorts first.
    if (const int c = std::memcmp(a.head.key, b.head.key, kHeadKeyBytes); c != 0) return c;
    const std::size_t common = std::min(a.continuations.size(), b.continuations.size());
    for (std::size_t i = 0; i < common; ++i) {
        const int c = std::memcmp(a.continuations[i].key, b.continuations[i].key, kContinuationKeyBytes);
        if (c != 0) return c;
    }
    return static_cast<int>(a.recordCount()) - static_cast<int>(b.recordCount());
}

}  // namespace ndx
