#include "search/hit_list.h"

#include <gtest/gtest.h>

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

}  // namespace
