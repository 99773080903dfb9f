#include "indexing/pool_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "indexing/postings_pool.h"
#include "frame/status.h"

namespace {

using ndx::KeyGroup;
using ndx::PoolRecord;

struct Posting {
    int32_t doc, pos;
    bool operator==(const Posting &) const = default;
};

// What a key looks like from outside: its group, kind, key bytes and record
// count, and its postings in order.
struct Key {
    int group;
    int kind;
    std::vector<uint8_t> key;
    int records;
    std::vector<Posting> postings;
    bool operator==(const Key &) const = default;
};

std::vector<Key> keysOf(std::span<const PoolRecord> records) {
    std::vector<Key> out;
    ndx::forEachKey(records, ndx::sortPool(records), [&](const ndx::PoolKey &k) {
        Key key{static_cast<int>(k.group), k.kind, k.key, k.record_count, {}};
        for (uint32_t i : k.postings) key.postings.push_back({records[i].document(), records[i].position()});
        out.push_back(key);
    });
    return out;
}

// The same keys from a comparison sort of the registrations: the reference
// the radix sorts must agree with.
struct Registration {
    int group;
    int kind;
    std::vector<uint8_t> key;  // zero-padded stored key
    int records;
    Posting posting;
    // For keys of several records: the stored key length in bytes. Keys that
    // differ only in it (trailing zero characters) sort as equal but are
    // separate keys.
    std::size_t length = 0;
};

std::vector<Key> modelKeys(std::vector<Registration> regs) {
    std::size_t longest = 0;
    for (const Registration &r : regs) longest = std::max(longest, r.key.size());
    for (Registration &r : regs) r.key.resize(longest, 0);
    std::stable_sort(regs.begin(), regs.end(), [](const Registration &a, const Registration &b) {
        return std::tie(a.group, a.kind, a.key, a.records) < std::tie(b.group, b.kind, b.key, b.records);
    });
    std::vector<Key> out;
    std::size_t length = 0;
    for (const Registration &r : regs) {
        if (out.empty() || out.back().group != r.group || out.back().kind != r.kind || out.back().records != r.records ||
            !std::equal(r.key.begin(), r.key.end(), out.back().key.begin()) || r.length != length) {
            out.push_back({r.group, r.kind, r.key, r.records, {}});
            length = r.length;
        }
        out.back().postings.push_back(r.posting);
    }
    return out;
}

void expectModelOrder(std::span<const PoolRecord> flushed, const std::vector<Registration> &regs) {
    const std::vector<Key> got = keysOf(flushed);
    const std::vector<Key> want = modelKeys(regs);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].group, want[i].group) << i;
        ASSERT_EQ(got[i].kind, want[i].kind) << i;
        ASSERT_EQ(got[i].records, want[i].records) << i;
        ASSERT_TRUE(std::equal(got[i].key.begin(), got[i].key.end(), want[i].key.begin())) << i;
        ASSERT_EQ(got[i].postings, want[i].postings) << i;
    }
}

TEST(PoolSort, RadixOrderAgreesWithAComparisonSort) {
    std::mt19937 rng(7);
    std::vector<PoolRecord> flushed;
    ndx::PostingsPool pool(24 * 100000, 0, {2, 2, 'D'},
                           [&](std::span<const PoolRecord> r) { flushed.assign(r.begin(), r.end()); });
    std::vector<Registration> regs;
    // Small alphabets so that keys repeat and share prefixes.
    const auto pick = [&](int n) { return static_cast<uint8_t>(0x40 + rng() % n); };
    for (int32_t doc = 0; doc < 60; ++doc) {
        for (int32_t pos = 1; pos <= 40; ++pos) {
            const int what = static_cast<int>(rng() % 4);
            if (what == 0) {
                const uint8_t kind = static_cast<uint8_t>(rng() % 3 == 0 ? '&' : rng() % 33);
                pool.add(kind, {}, 0, doc, pos);
                regs.push_back({0, kind, {}, 1, {doc, pos}});
            } else if (what == 1) {
                std::vector<uint8_t> field = {0, 0x0E, pick(3), 0x0E};
                pool.add('*', field, 0, doc, pos);
                field.resize(6, 0);
                regs.push_back({1, ')', field, 1, {doc, pos}});
            } else if (what == 2) {
                std::vector<uint8_t> gram = {pick(3), 0x10, pick(3), 0x10};
                pool.add(')', gram, 0, doc, pos);
                gram.resize(6, 0);
                regs.push_back({2, ')', gram, 1, {doc, pos}});
            } else {
                const int chars = 1 + static_cast<int>(rng() % 20);
                std::vector<uint8_t> word;
                for (int c = 0; c < chars; ++c) {
                    word.push_back(pick(2));
                    word.push_back(0x10);
                }
                pool.add(')', word, chars, doc, pos);
                const int records = pool.recordsForKey(chars * 2, 2);
                word.resize(static_cast<std::size_t>(6 + (records - 1) * 22), 0);
                regs.push_back({3, ')', word, records, {doc, pos}});
            }
        }
    }
    pool.flushAll();
    expectModelOrder(flushed, regs);
}

// Words of zero characters and 'A's: keys that differ only in trailing
// zero bytes, or in their record count alone, must still come out in the
// order of the zero-padded keys and then the record count, with the
// postings of each in registration order.
TEST(PoolSort, WordsWithZeroCharactersSortAsZeroPaddedKeysThenByRecordCount) {
    std::mt19937 rng(11);
    std::vector<PoolRecord> flushed;
    ndx::PostingsPool pool(24 * 100000, 0, {2, 2, 'D'},
                           [&](std::span<const PoolRecord> r) { flushed.assign(r.begin(), r.end()); });
    std::vector<Registration> regs;
    for (int32_t doc = 0; doc < 40; ++doc) {
        for (int32_t pos = 1; pos <= 30; ++pos) {
            const int chars = 1 + static_cast<int>(rng() % 16);
            std::vector<uint8_t> word;
            for (int c = 0; c < chars; ++c) {
                const bool zero = c > 0 && rng() % 3 != 0;
                word.push_back(zero ? 0 : 0x41);
                word.push_back(0);
            }
            pool.add(')', word, chars, doc, pos);
            const int records = pool.recordsForKey(chars * 2, 2);
            word.resize(static_cast<std::size_t>(6 + (records - 1) * 22), 0);
            const std::size_t length = records > 1 ? static_cast<std::size_t>(chars * 2) : 0;
            regs.push_back({3, ')', word, records, {doc, pos}, length});
        }
    }
    pool.flushAll();
    expectModelOrder(flushed, regs);
}

// Words that each extend the one before by a character, registered longest
// first, up to nearly the longest key: every byte position splits off one
// word, and the sort must neither nest that deep nor pad every word to the
// longest.
TEST(PoolSort, NestedPrefixWordsUpToTheLongestKeySortShortestFirst) {
    constexpr int kLongest = 2700;
    std::vector<PoolRecord> flushed;
    ndx::PostingsPool pool(24 * 200000, 0, {2, 2, 'D'},
                           [&](std::span<const PoolRecord> r) { flushed.assign(r.begin(), r.end()); });
    std::vector<Registration> regs;
    for (int chars = kLongest; chars >= 1; chars -= 3) {
        std::vector<uint8_t> word;
        for (int c = 0; c < chars; ++c) word.insert(word.end(), {0x41, 0x02});
        pool.add(')', word, chars, 1, 1);
        const int records = pool.recordsForKey(chars * 2, 2);
        word.resize(static_cast<std::size_t>(6 + (records - 1) * 22), 0);
        regs.push_back({3, ')', word, records, {1, 1}});
    }
    pool.flushAll();
    expectModelOrder(flushed, regs);
    const std::vector<Key> got = keysOf(flushed);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front().key.size(), 2u * ((kLongest - 1) % 3 + 1));
}

TEST(PoolSort, AWordSortsBeforeTheWordsItStarts) {
    std::vector<PoolRecord> flushed;
    ndx::PostingsPool pool(24 * 100, 0, {}, [&](std::span<const PoolRecord> r) { flushed.assign(r.begin(), r.end()); });
    const std::vector<uint8_t> ab = {0x41, 0x10, 0x42, 0x10};
    pool.add(')', ab, 2, 1, 1);  // the word "AB"
    pool.add(')', ab, 1, 1, 5);  // the word "A"
    pool.add(')', ab, 2, 2, 3);
    pool.flushAll();
    const std::vector<Key> keys = keysOf(flushed);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].key[2], 0);  // "A" sorts before "AB"
    EXPECT_EQ(keys[0].postings, (std::vector<Posting>{{1, 5}}));
    EXPECT_EQ(keys[1].postings, (std::vector<Posting>{{1, 1}, {2, 3}}));
}

NDXStatus keysStatus(const std::vector<PoolRecord> &records) {
    try {
        keysOf(records);
        return NDXStatus{};
    } catch (const ndx::CNdxException &e) {
        return e.status();
    }
}

TEST(PoolSort, CorruptedPoolContentsAreInternalErrors) {
    PoolRecord unknown{};
    unknown.bytes[0] = 'X';
    unknown.bytes[7] = 0x30;
    EXPECT_EQ(keysStatus({unknown}).errcode, 20);
    EXPECT_EQ(keysStatus({unknown}).retcode, 17);

    PoolRecord a{};
    a.bytes[0] = 'F';
    a.bytes[1] = 0x41;
    a.bytes[7] = ')';
    a.setDocument(5);
    a.setPosition(1);
    PoolRecord b = a;
    b.setDocument(4);
    EXPECT_EQ(keysStatus({a, b}).errcode, 22);
    b.setDocument(5);
    b.setPosition(0);
    EXPECT_EQ(keysStatus({a, b}).errcode, 23);
    b.setPosition(1);
    EXPECT_EQ(keysStatus({a, b}).retcode, 0);
}

}  // namespace
