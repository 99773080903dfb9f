/*
 * Tests PostingsPool through its public calls, capturing every flushed section in Flushes so the
 * record bytes can be checked after flushAll. The tests cover the range and kind checks in add,
 * the head and continuation layouts of each record type, and compaction of three-byte characters.
 * They also cover both ways a full pool makes room: flushing earlier documents, and growing in
 * steps before flushing one large document in pieces.
 */
#include "indexing/postings_pool.h"

#include <gtest/gtest.h>

#include <vector>

#include "frame/status.h"

namespace {

using ndx::PoolRecord;
using ndx::PostingsPool;

// The lambda captures this, so a Flushes must outlive every pool it is given to; each test
// declares it before the pool.
struct Flushes {
    std::vector<std::vector<PoolRecord>> sections;
    PostingsPool::FlushFunction function() {
        return [this](std::span<const PoolRecord> r) { sections.emplace_back(r.begin(), r.end()); };
    }
};

std::vector<uint8_t> bytes(std::initializer_list<int> v) { return std::vector<uint8_t>(v.begin(), v.end()); }

// Adds a keyless registration with an empty key and turns a thrown CNdxException into its status,
// so a zero status means the add went through.
NDXStatus addStatus(PostingsPool &pool, uint8_t kind, int32_t doc, int32_t pos) {
    try {
        pool.add(kind, {}, 0, doc, pos);
        return NDXStatus{};
    } catch (const ndx::CNdxException &e) {
        return e.status();
    }
}

TEST(PostingsPool, RejectsNumbersAndKindsOutOfRange) {
    Flushes f;
    // Four hundred records and no growth step leave room for every case that succeeds, so no flush
    // happens.
    PostingsPool pool(24 * 400, 0, {}, f.function());
    // Document and position errors carry the offending number as errcode, and kind errors carry
    // 14. kMaxDocument, kMaxPosition and the named kind '&' pass with a zero status, while 33 and
    // '(' are refused.
    struct Case {
        uint8_t kind;
        int32_t doc, pos, retcode, errcode;
    } cases[] = {
        {0, -1, 1, 30, -1},
        {0, 2147483647, 1, 30, 2147483647},
        {0, 2147483646, 1, 0, 0},
        {0, 5, 0, 31, 0},
        {0, 5, 0x40000000, 31, 0x40000000},
        {0, 5, 0x3FFFFFFF, 0, 0},
        {33, 5, 1, 2, 14},
        {'&', 5, 1, 0, 0},
        {'(', 5, 1, 2, 14},
    };
    // Each case puts only one argument out of range, so the order of checks in add does not change
    // the expected code.
    for (const Case &c : cases) {
        const NDXStatus st = addStatus(pool, c.kind, c.doc, c.pos);
        EXPECT_EQ(st.retcode, c.retcode) << int(c.kind) << " " << c.doc << " " << c.pos;
        EXPECT_EQ(st.errcode, c.errcode);
    }
}

TEST(PostingsPool, RecordLayouts) {
    Flushes f;
    PostingsPool pool(24 * 400, 0, {2, 2, 'D'}, f.function());
    // Key bytes 0x40 to 0x5D let each check tell which key byte landed in which record.
    std::vector<uint8_t> word30(30);
    for (int i = 0; i < 30; ++i) word30[i] = static_cast<uint8_t>(0x40 + i);
    pool.add(')', word30, 15, 7, 3);                        // 3 records
    pool.add(')', bytes({0x41, 0x10, 0x42, 0x10}), 0, 7, 4);  // gram
    pool.add('*', bytes({0x00, 0x0E, 0x05, 0x0E}), 0, 7, 5);  // field boundary
    pool.add('+', bytes({0x61, 0x10}), 1, 0, 1);              // stop word
    pool.add(0, {}, 0, 7, 6);                                 // sentence end
    // Seven records: three for the 30-byte word and one each for the other four.
    EXPECT_EQ(pool.recordCount(), 7u);
    pool.flushAll();
    ASSERT_EQ(f.sections.size(), 1u);
    const std::vector<PoolRecord> &r = f.sections[0];

    EXPECT_EQ(r[0].type(), 'V');
    EXPECT_EQ(r[0].kindOrCount(), 3);
    EXPECT_EQ(std::vector<uint8_t>(r[0].headKey(), r[0].headKey() + 6), std::vector<uint8_t>(word30.begin(), word30.begin() + 6));
    EXPECT_EQ(r[0].document(), 7);
    EXPECT_EQ(r[0].position(), 3);
    EXPECT_EQ(r[0].bytes[16], 1);
    // The first continuation starts at key byte 6 (0x46), after the head's six. The second holds
    // bytes 28 and 29, followed by a zero tail.
    EXPECT_EQ(r[1].type(), 'C');
    EXPECT_EQ(r[1].continuationLength(), 22);
    EXPECT_EQ(r[1].continuationKey()[0], 0x46);
    EXPECT_EQ(r[2].type(), 'C');
    EXPECT_EQ(r[2].continuationLength(), 2);
    EXPECT_EQ(r[2].continuationKey()[1], 0x40 + 29);
    EXPECT_EQ(r[2].continuationKey()[2], 0);

    // The four-byte gram sits in the head with zeros after it and kKindKey (')') in byte 7; the
    // field boundary gets the same byte 7.
    EXPECT_EQ(r[3].type(), 'F');
    EXPECT_EQ(r[3].kindOrCount(), ')');
    EXPECT_EQ(r[3].headKey()[2], 0x42);
    EXPECT_EQ(r[3].headKey()[4], 0);

    EXPECT_EQ(r[4].type(), 'D');
    EXPECT_EQ(r[4].kindOrCount(), ')');
    EXPECT_EQ(r[4].headKey()[2], 0x05);

    // The one-character stop word is a one-record word marked 2 in byte 16; document 0 is
    // accepted.
    EXPECT_EQ(r[5].type(), 'V');
    EXPECT_EQ(r[5].kindOrCount(), 1);
    EXPECT_EQ(r[5].bytes[16], 2);

    // The sentence end gets the layout's separator type, its kind 0 in byte 7, and zeros past byte
    // 16 from the head reset.
    EXPECT_EQ(r[6].type(), 'D');
    EXPECT_EQ(r[6].kindOrCount(), 0);
    for (int i = 17; i < 24; ++i) EXPECT_EQ(r[6].bytes[i], 0);
}

TEST(PostingsPool, WideCharactersAreStoredInTwoBytes) {
    Flushes f;
    // char_width 3 with stored width 2 turns on compaction.
    PostingsPool pool(24 * 400, 0, {3, 2, 'D'}, f.function());
    // Three three-byte characters fit the head's six bytes.
    pool.add(')', bytes({0xE3, 0x81, 0x0A, 0x12, 0x7F, 0x05, 0x30, 0x41, 0x10}), 3, 1, 1);
    // Eight characters: 16 stored bytes, one continuation record.
    std::vector<uint8_t> eight(24, 0x31);
    pool.add(')', eight, 8, 1, 4);
    // Nine bytes stored as six take one record, and 24 bytes stored as sixteen take two: three in
    // all.
    EXPECT_EQ(pool.recordCount(), 3u);
    pool.flushAll();
    const PoolRecord &r = f.sections[0][0];
    EXPECT_EQ(r.kindOrCount(), 1);
    // The expected head keeps each character's first byte and packs its other two bytes into one,
    // as the expression spells out.
    const uint8_t expected[6] = {0xE3, ((0x0A % 6) % 4) * 64 + 0x81 % 64, 0x12, ((0x05 % 6) % 4) * 64 + 0x7F % 64,
                                 0x30, ((0x10 % 6) % 4) * 64 + 0x41 % 64};
    EXPECT_EQ(std::vector<uint8_t>(r.headKey(), r.headKey() + 6), std::vector<uint8_t>(expected, expected + 6));
    // Sixteen stored bytes minus the head's six leave 10 in the continuation.
    EXPECT_EQ(f.sections[0][2].continuationLength(), 10);
}

// Numeric item keys are bytes of the stored width already: a three-byte
// page stores them as they are.
TEST(PostingsPool, NumericItemKeysAreNotCompacted) {
    Flushes f;
    PostingsPool pool(24 * 400, 0, {3, 2, 'D'}, f.function());
    const std::vector<uint8_t> key = bytes({0x05, 0x1F, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x01});
    // Field-kind keys use stored width 2: four characters are eight bytes, left uncompacted,
    // giving six head bytes plus two in one continuation.
    pool.add('*', key, 4, 1, 1);
    EXPECT_EQ(pool.recordCount(), 2u);
    pool.flushAll();
    const std::vector<PoolRecord> &r = f.sections[0];
    EXPECT_EQ(r[0].type(), 'V');
    EXPECT_EQ(r[0].kindOrCount(), 2);
    EXPECT_EQ(std::vector<uint8_t>(r[0].headKey(), r[0].headKey() + 6), std::vector<uint8_t>(key.begin(), key.begin() + 6));
    EXPECT_EQ(r[1].continuationLength(), 2);
    EXPECT_EQ(r[1].continuationKey()[1], 0x01);
}

// A full pool flushes the earlier documents and keeps the current one.
TEST(PostingsPool, FullPoolKeepsTheCurrentDocument) {
    Flushes f;
    // Ten records and no growth step, so room can only come from flushing earlier documents.
    PostingsPool pool(24 * 10, 0, {}, f.function());
    for (int p = 1; p <= 6; ++p) pool.add(0, {}, 0, 1, p);
    for (int p = 1; p <= 4; ++p) pool.add(0, {}, 0, 2, p);
    pool.add(0, {}, 0, 2, 5);  // no room: document 1 goes out
    // The scan stops at document 1's last record (index 5) and returns 6. Those six records are
    // flushed, and document 2's four records slide to the front, so the new one makes five.
    ASSERT_EQ(f.sections.size(), 1u);
    EXPECT_EQ(f.sections[0].size(), 6u);
    for (const PoolRecord &r : f.sections[0]) EXPECT_EQ(r.document(), 1);
    EXPECT_EQ(pool.recordCount(), 5u);
    pool.flushAll();
    ASSERT_EQ(f.sections.size(), 2u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(f.sections[1][i].document(), 2);
        EXPECT_EQ(f.sections[1][i].position(), i + 1);
    }
}

// One document larger than the pool: the pool grows by its step while
// step + 2 × size stays below 10 MB, then flushes in pieces.
TEST(PostingsPool, OneHugeDocumentGrowsThePoolThenFlushesInPieces) {
    Flushes f;
    const int32_t step = 24 * 40000;  // 960000 bytes
    // Size and step are both 40000 records. With only document 3 in the pool, nothing earlier can
    // be flushed, so room comes from growth and then from flushing everything.
    PostingsPool pool(24 * 40000, step, {}, f.function());
    const int total = 400000;
    for (int p = 1; p <= total; ++p) pool.add(0, {}, 0, 3, p);
    // 960000 → 1920000 → 2880000 → 3840000 → 4800000; 960000 + 2 × 4800000
    // is not below 10485760, so the pool stops growing there.
    EXPECT_EQ(pool.sizeBytes(), 4800000);
    pool.flushAll();
    int32_t next = 1;
    std::size_t records = 0;
    for (const auto &section : f.sections) {
        for (const PoolRecord &r : section) ASSERT_EQ(r.position(), next++);
        records += section.size();
    }
    EXPECT_EQ(records, static_cast<std::size_t>(total));
    // The first flush comes when the grown pool of 200000 records is full. The remaining 200000
    // fill it exactly and go out in the final flushAll, with positions continuing across sections.
    EXPECT_EQ(f.sections[0].size(), 200000u);
}

}  // namespace
