// Test helpers of the build: reading an index half back through the storage
// layer into plain values, and the expected keys of a set of registrations.
#ifndef NDX_INDEXING_BUILD_TEST_SUPPORT_H
#define NDX_INDEXING_BUILD_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "frame/status.h"
#include "storage/index_reader.h"
#include "storage/posting_codec.h"

namespace ndx::testing {

using DocPositions = std::vector<std::pair<int32_t, std::vector<uint32_t>>>;

// A key as the files hold it. Separator slots have kind 'S' and the slot
// number as their only byte.
struct StoredKey {
    uint8_t kind;
    std::vector<uint8_t> bytes;
    bool operator<(const StoredKey &o) const { return std::tie(kind, bytes) < std::tie(o.kind, o.bytes); }
    bool operator==(const StoredKey &o) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const StoredKey &k) {
    os << k.kind << ":";
    for (uint8_t b : k.bytes) os << " " << std::hex << int(b) << std::dec;
    return os;
}

struct StoredPostings {
    DocPositions docs;
    bool no_postings = false;
    int32_t last_docno = 0;
    int32_t doc_count = 0;
    bool operator==(const StoredPostings &o) const = default;
};

inline DocPositions decodePostings(std::span<const uint8_t> data) {
    DocPositions docs;
    posting::ChunkReader chunks(data);
    while (chunks.next()) {
        std::vector<uint32_t> positions;
        posting::PositionReader reader(chunks.positionData());
        while (reader.next()) positions.push_back(reader.position());
        docs.emplace_back(chunks.docno(), positions);
    }
    return docs;
}

inline StoredPostings postingsOf(OpenPair &pair, const KeyRecord &r) {
    StoredPostings p;
    p.no_postings = r.posting_flags == kNoPostings;
    p.last_docno = r.last_docno;
    p.doc_count = r.doc_count;
    if (!p.no_postings) p.docs = decodePostings(readPostings(pair, r));
    return p;
}

// Every key of a pair in file order (slots first), with its postings.
inline std::vector<std::pair<StoredKey, StoredPostings>> readPair(OpenPair &pair) {
    std::vector<std::pair<StoredKey, StoredPostings>> keys;
    for (uint8_t slot = 0; slot < kSeparatorSlots; ++slot) {
        const KeyRecord &r = pair.header.slots[slot];
        if (r.posting_length == 0) continue;
        keys.emplace_back(StoredKey{'S', {slot}}, postingsOf(pair, r));
    }
    const int64_t count = ownKeyCount(pair.header, pair.fs.pair);
    for (int64_t i = 0; i < count; ++i) {
        const Key key = pair.keys.readKey(pair.header, i == 0 ? 0 : KeyFile::kNextRecord);
        const unsigned width = key.head.kind == kind::kWord ? pair.header.stored_width : pair.header.char_width;
        keys.emplace_back(StoredKey{key.head.kind, key.bytes(width)}, postingsOf(pair, key.head));
    }
    return keys;
}

// The keys of a pair as a map from key to document positions.
inline std::map<StoredKey, DocPositions> positionsOf(OpenPair &pair) {
    std::map<StoredKey, DocPositions> m;
    for (auto &[k, p] : readPair(pair)) m[k] = p.docs;
    return m;
}

template <class Call>
NDXStatus statusOf(Call &&call) {
    try {
        call();
    } catch (const CNdxException &e) {
        return e.status();
    }
    return NDXStatus{};
}

}  // namespace ndx::testing

#endif  // NDX_INDEXING_BUILD_TEST_SUPPORT_H
