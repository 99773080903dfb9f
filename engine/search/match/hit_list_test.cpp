#include "search/match/hit_list.h"

#include <gtest/gtest.h>

#include "frame/status.h"
#include "search/match/word_lookup.h"
#include "storage/posting_codec.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace {

using ndx::DocHits;
using ndx::HitList;
using ndx::Occurrence;

// Each document with its positions, read back through the views.
using Flat = std::vector<std::pair<int32_t, std::vector<int32_t>>>;

Flat flat(const HitList &list) {
    Flat out;
    for (const DocHits &d : list) {
        std::vector<int32_t> positions;
        for (const Occurrence &o : d.occs) positions.push_back(o.position);
        out.emplace_back(d.docno, positions);
    }
    return out;
}

// Documents 2: {10, 20}, 5: {}, 9: {1, 2, 3}.
HitList sample() {
    HitList list;
    list.add(2, {10, 3});
    list.add(2, {20, 3});
    list.openDocument(5);
    list.addDocument(9, std::vector<Occurrence>{{1, 1}, {2, 1}, {3, 1}});
    return list;
}

TEST(HitListTest, DocumentsKeepTheirOwnOccurrences) {
    const HitList list = sample();
    EXPECT_EQ(flat(list), (Flat{{2, {10, 20}}, {5, {}}, {9, {1, 2, 3}}}));
    EXPECT_EQ(list.occurrenceCount(), 5u);
    EXPECT_EQ(list[0].occs[1].length, 3);
}

// Postings of one document can come in two pieces (the second piece names
// the same document again): they make one document.
TEST(HitListTest, ReopeningTheLastDocumentContinuesIt) {
    HitList list;
    list.openDocument(4);
    list.append({1, 2});
    list.openDocument(4);
    list.append({8, 2});
    list.openDocument(6);
    list.append({3, 2});
    EXPECT_EQ(flat(list), (Flat{{4, {1, 8}}, {6, {3}}}));
}

TEST(HitListTest, SeekAndFindByDocumentNumber) {
    const HitList list = sample();
    struct Case {
        int32_t docno;
        std::size_t from;
        std::size_t at;
        std::size_t found;  // occurrences find gives
    };
    const Case cases[] = {{0, 0, 0, 0}, {2, 0, 0, 2}, {3, 0, 1, 0}, {5, 0, 1, 0},
                          {9, 0, 2, 3}, {9, 2, 2, 3}, {2, 1, 1, 2}, {10, 0, 3, 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(list.seek(c.docno, c.from), c.at) << c.docno << " from " << c.from;
        EXPECT_EQ(list.find(c.docno).size(), c.found) << c.docno;
    }
}

// Seeking from any earlier index gives the first document not below the
// one sought, however far ahead it lies.
TEST(HitListTest, SeekAgreesWithALinearScanOverALongList) {
    HitList list;
    for (int32_t d = 0; d < 100; ++d) list.add(2 * d + 1, {d, 1});
    for (std::size_t from = 0; from <= list.size(); from += 7) {
        for (int32_t docno = 0; docno <= 202; ++docno) {
            std::size_t expected = from;
            while (expected < list.size() && list.docno(expected) < docno) ++expected;
            ASSERT_EQ(list.seek(docno, from), expected) << docno << " from " << from;
        }
    }
}

TEST(HitListTest, KeepFirstCutsInDocumentAndPositionOrder) {
    struct Case {
        std::size_t count;
        bool cut;
        Flat kept;
    };
    const Case cases[] = {
        {0, true, {}},
        {1, true, {{2, {10}}}},
        // The cut falls after document 2: the empty document 5 stays.
        {2, true, {{2, {10, 20}}, {5, {}}}},
        {3, true, {{2, {10, 20}}, {5, {}}, {9, {1}}}},
        {4, true, {{2, {10, 20}}, {5, {}}, {9, {1, 2}}}},
        {5, false, {{2, {10, 20}}, {5, {}}, {9, {1, 2, 3}}}},
        {9, false, {{2, {10, 20}}, {5, {}}, {9, {1, 2, 3}}}},
    };
    for (const Case &c : cases) {
        HitList list = sample();
        EXPECT_EQ(list.keepFirst(c.count), c.cut) << c.count;
        EXPECT_EQ(flat(list), c.kept) << c.count;
        // The list stays usable: a further document follows the kept ones.
        list.add(20, {7, 1});
        EXPECT_EQ(flat(list).back(), (std::pair<int32_t, std::vector<int32_t>>{20, {7}})) << c.count;
        EXPECT_EQ(list.find(20).size(), 1u) << c.count;
    }
}

// One chunk: document difference delta (0 continues the previous chunk's
// document), then its positions as differences within the chunk.
void addChunk(std::vector<uint8_t> &postings, uint32_t delta, std::initializer_list<uint32_t> positions) {
    std::vector<uint8_t> data;
    uint32_t last = 0;
    for (const uint32_t p : positions) {
        ndx::posting::appendVarint(data, p - last);
        last = p;
    }
    uint8_t header[ndx::posting::kMaxChunkHeaderBytes];
    const std::size_t n =
        ndx::posting::encodeChunkHeader({delta, static_cast<uint32_t>(data.size())}, header);
    postings.insert(postings.end(), header, header + n);
    postings.insert(postings.end(), data.begin(), data.end());
}

// Documents 3: {5, 70}, 4: {1, 8} and (a second chunk continuing it) {20,
// 300}, 6: {2}, 1006: {100000}.
std::vector<uint8_t> encodedSample() {
    std::vector<uint8_t> postings;
    addChunk(postings, 4, {5, 70});
    addChunk(postings, 1, {1, 8});
    addChunk(postings, 0, {20, 300});
    addChunk(postings, 2, {2});
    addChunk(postings, 1000, {100000});
    return postings;
}

const Flat kEncodedSample{{3, {5, 70}}, {4, {1, 8, 20, 300}}, {6, {2}}, {1006, {100000}}};

std::vector<int32_t> positionsOf(const DocHits &d) {
    std::vector<int32_t> out;
    for (const Occurrence &o : d.occs) out.push_back(o.position);
    return out;
}

// Whether the list is read flat or document by document, and in whatever
// order its documents are visited, each gives its own positions: a chunk
// continuing a document belongs to it.
TEST(HitListTest, PostingsDecodeTheSameFlatAndVisitedInAnyOrder) {
    const HitList flat_read = HitList::ofPostings(encodedSample(), 2);
    EXPECT_EQ(flat(flat_read), kEncodedSample);
    EXPECT_EQ(flat_read.occurrenceCount(), 8u);

    const std::size_t orders[][6] = {{0, 1, 2, 3, 3, 3}, {3, 0, 2, 1, 1, 0}, {1, 1, 3, 2, 0, 2}};
    for (const auto &order : orders) {
        HitList list = HitList::ofPostings(encodedSample(), 2);
        ASSERT_EQ(list.size(), kEncodedSample.size());
        EXPECT_GE(list.occurrenceBound(), 8u);
        for (const std::size_t index : order) {
            const DocHits d = list.visit(index);
            EXPECT_EQ(d.docno, kEncodedSample[index].first) << index;
            EXPECT_EQ(positionsOf(d), kEncodedSample[index].second) << index;
            for (const Occurrence &o : d.occs) EXPECT_EQ(o.length, 2) << index;
        }
        // Reading it flat after visits gives the whole list, and visits go on.
        EXPECT_EQ(flat(list), kEncodedSample);
        EXPECT_EQ(positionsOf(list.visit(1)), kEncodedSample[1].second);
    }
}

// Document numbers, seeking and cutting work on a list still encoded.
TEST(HitListTest, EncodedPostingsSeekAndCutLikeFlatOnes) {
    HitList list = HitList::ofPostings(encodedSample(), 1);
    EXPECT_EQ(list.seek(5), 2u);
    EXPECT_EQ(list.docno(3), 1006);
    EXPECT_EQ(positionsOf(list.visit(list.seek(4))), (std::vector<int32_t>{1, 8, 20, 300}));
    EXPECT_EQ(list.find(6).size(), 1u);
    EXPECT_TRUE(list.keepFirst(4));
    EXPECT_EQ(flat(list), (Flat{{3, {5, 70}}, {4, {1, 8}}}));
}

// A merge of one encoded list keeps it encoded, and each document, visited
// or read flat, gives what the merge of the same list decoded gives: its
// positions ascending and each once, even where the postings repeat a
// position or a continuing chunk falls back.
TEST(HitListTest, AMergeOfOneEncodedListStaysEncodedAndDistinct) {
    std::vector<uint8_t> postings;
    addChunk(postings, 3, {4, 4, 9});
    addChunk(postings, 0, {2, 9});
    addChunk(postings, 2, {7});
    addChunk(postings, 1, {});
    const Flat distinct{{2, {2, 4, 9}}, {4, {7}}, {5, {}}};
    std::vector<HitList> decoded;
    decoded.push_back(HitList::decodedPostings(postings, 1));
    EXPECT_EQ(flat(ndx::unite(std::move(decoded))), distinct);

    for (const bool visited : {true, false}) {
        std::vector<HitList> one;
        one.push_back(HitList::ofPostings(postings, 1));
        HitList merged = ndx::unite(std::move(one));
        EXPECT_TRUE(merged.encoded());
        if (visited) {
            for (std::size_t i = 0; i < distinct.size(); ++i) {
                EXPECT_EQ(positionsOf(merged.visit(i)), distinct[i].second) << i;
            }
        } else {
            EXPECT_EQ(flat(merged), distinct);
            EXPECT_EQ(merged.occurrenceCount(), 4u);
        }
    }
}

// A document whose position data ends inside an integer fails when it is
// read, as it did when every document was decoded up front.
TEST(HitListTest, TruncatedPositionsFailWhenTheirDocumentIsRead) {
    std::vector<uint8_t> postings;
    addChunk(postings, 1, {3});
    postings.push_back(0x11);  // document 1 more, 1 byte of data
    postings.push_back(0x80);  // the first byte of a two-byte integer
    HitList list = HitList::ofPostings(postings, 1);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(positionsOf(list.visit(0)), (std::vector<int32_t>{3}));
    EXPECT_THROW(list.visit(1), ndx::CNdxException);
    EXPECT_THROW(static_cast<void>(list.occurrenceCount()), ndx::CNdxException);
}

}  // namespace
