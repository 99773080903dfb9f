#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "search/match/and_cursor.h"
#include "search/match/list_cursor.h"
#include "search/match/gram_cursor.h"
#include "search/match/not_cursor.h"
#include "search/match/or_cursor.h"
#include "search/match/phrase_cursor.h"
#include "search/match/restriction_cursor.h"
#include "search/match/scope_cursor.h"
#include "search/match/unit_marks.h"
#include "search/match/within_unit_cursor.h"
#include "storage/posting_codec.h"

namespace ndx::match {
namespace {

// A hit list as a plain model: document -> positions.
using Model = std::map<int32_t, std::vector<int32_t>>;

HitList flatList(const Model &m, uint16_t length) {
    HitList list;
    for (const auto &[docno, positions] : m) {
        list.openDocument(docno);
        for (const int32_t p : positions) list.append({p, length});
    }
    return list;
}

HitList encodedList(const Model &m, uint16_t length) {
    posting::PostingEncoder encoder;
    for (const auto &[docno, positions] : m) {
        encoder.startDocument(docno);
        for (const int32_t p : positions) encoder.addPosition(static_cast<uint32_t>(p));
    }
    return HitList::ofPostings(encoder.finish(), length);
}

using Flat = std::vector<std::pair<int32_t, std::vector<int32_t>>>;

// A hit list as documents and positions.
Flat flat(const HitList &list) {
    Flat out;
    for (const DocHits &d : list) {
        out.emplace_back(d.docno, std::vector<int32_t>{});
        for (const Occurrence &o : d.occs) out.back().second.push_back(o.position);
    }
    return out;
}

// The walk of a cursor: per document, the positions and lengths of its
// records in the order given.
using Walk = std::map<int32_t, std::vector<std::pair<int32_t, int>>>;

Walk walk(Cursor &c) {
    Walk out;
    for (c.next(); !c.atEnd(); c.next()) {
        for (const Occurrence &o : c.positions()) out[c.doc()].emplace_back(o.position, o.length);
    }
    return out;
}

// The expected walk of an operator over models (each list's length is its
// index + 1): AND and OR join the present operands' records in operand
// order; NOT keeps the first operand's.
enum class Op { kAnd, kOr, kNot };

Walk expected(Op op, const std::vector<Model> &models) {
    Walk out;
    std::set<int32_t> docs;
    for (const Model &m : models) {
        for (const auto &entry : m) docs.insert(entry.first);
    }
    for (const int32_t d : docs) {
        std::vector<bool> on;
        for (const Model &m : models) on.push_back(m.contains(d));
        const bool all = std::all_of(on.begin(), on.end(), [](bool b) { return b; });
        const bool others = std::any_of(on.begin() + 1, on.end(), [](bool b) { return b; });
        const bool present = op == Op::kOr || (op == Op::kAnd ? all : on[0] && !others);
        if (!present) continue;
        auto &records = out[d];
        for (std::size_t k = 0; k < models.size(); ++k) {
            if (!on[k] || (op == Op::kNot && k > 0)) continue;
            for (const int32_t p : models[k].at(d)) records.emplace_back(p, static_cast<int>(k + 1));
        }
    }
    return out;
}

// Leaf cursors over the models, flat or encoded, with the operator on top.
struct Fixture {
    std::vector<HitList> lists;
    std::vector<std::unique_ptr<Cursor>> cursors;
    Cursor *top = nullptr;

    Fixture(Op op, const std::vector<Model> &models, bool encoded) {
        for (std::size_t k = 0; k < models.size(); ++k) {
            const auto length = static_cast<uint16_t>(k + 1);
            lists.push_back(encoded ? encodedList(models[k], length) : flatList(models[k], length));
        }
        std::vector<Cursor *> leaves;
        for (const HitList &l : lists) leaves.push_back(add(std::make_unique<ListCursor>(l)));
        if (op == Op::kAnd) top = add(std::make_unique<AndCursor>(leaves));
        if (op == Op::kOr) top = add(std::make_unique<OrCursor>(leaves));
        if (op == Op::kNot) {
            top = add(std::make_unique<NotCursor>(*leaves[0], std::vector<Cursor *>(leaves.begin() + 1, leaves.end())));
        }
    }
    Cursor *add(std::unique_ptr<Cursor> c) {
        cursors.push_back(std::move(c));
        return cursors.back().get();
    }
};

TEST(MatchCursorTest, OperatorsOverSmallLists) {
    const Model a{{1, {4}}, {3, {1, 9}}, {5, {2}}};
    const Model b{{3, {5}}, {5, {7}}, {7, {1}}};
    const Model c{{5, {8}}, {9, {3}}};
    const struct {
        Op op;
        std::vector<Model> models;
        Walk expected;
    } cases[] = {
        {Op::kAnd, {a, b}, {{3, {{1, 1}, {9, 1}, {5, 2}}}, {5, {{2, 1}, {7, 2}}}}},
        {Op::kAnd, {a, b, c}, {{5, {{2, 1}, {7, 2}, {8, 3}}}}},
        {Op::kAnd, {a, {}}, {}},
        {Op::kOr, {a, c}, {{1, {{4, 1}}}, {3, {{1, 1}, {9, 1}}}, {5, {{2, 1}, {8, 2}}}, {9, {{3, 2}}}}},
        {Op::kOr, {{}, {}}, {}},
        {Op::kNot, {a, b}, {{1, {{4, 1}}}}},
        {Op::kNot, {b, a, c}, {{7, {{1, 1}}}}},
        {Op::kNot, {a, {}}, {{1, {{4, 1}}}, {3, {{1, 1}, {9, 1}}}, {5, {{2, 1}}}}},
    };
    for (const auto &t : cases) {
        for (const bool encoded : {false, true}) {
            Fixture f(t.op, t.models, encoded);
            EXPECT_EQ(walk(*f.top), t.expected) << static_cast<int>(t.op) << " encoded " << encoded;
            EXPECT_TRUE(f.top->atEnd());
            f.top->next();
            EXPECT_EQ(f.top->doc(), kEndOfDocuments);
        }
    }
}

// A document may stand in a list without records (a chunk without
// positions). Whether a document has records is told before its positions
// are asked for, and agrees with them, for every operator.
TEST(MatchCursorTest, DocumentsWithoutRecordsAreToldWithoutPositions) {
    const Model a{{1, {4}}, {2, {}}, {3, {}}, {6, {}}};
    const Model b{{2, {}}, {3, {5}}, {4, {}}};
    const struct {
        Op op;
        std::vector<Model> models;
        std::vector<std::pair<int32_t, bool>> expected;  // document, has records
    } cases[] = {
        {Op::kAnd, {a, b}, {{2, false}, {3, true}}},
        {Op::kOr, {a, b}, {{1, true}, {2, false}, {3, true}, {4, false}, {6, false}}},
        {Op::kNot, {a, b}, {{1, true}, {6, false}}},
    };
    for (const auto &t : cases) {
        for (const bool encoded : {false, true}) {
            Fixture f(t.op, t.models, encoded);
            std::vector<std::pair<int32_t, bool>> told;
            for (f.top->next(); !f.top->atEnd(); f.top->next()) {
                told.emplace_back(f.top->doc(), f.top->hasRecords());
                EXPECT_EQ(told.back().second, !f.top->positions().empty()) << f.top->doc();
                EXPECT_EQ(f.top->hasRecords(), told.back().second) << "asked again after the positions";
            }
            EXPECT_EQ(told, t.expected) << static_cast<int>(t.op) << " encoded " << encoded;
        }
    }
}

Model randomModel(std::mt19937 &rng, int documents, int percent) {
    Model m;
    std::uniform_int_distribution<int> pick(0, 99);
    std::uniform_int_distribution<int> count(1, 4);
    std::uniform_int_distribution<int> position(1, 60);
    for (int32_t d = 0; d < documents; ++d) {
        if (pick(rng) >= percent) continue;
        std::set<int32_t> positions;
        for (int n = count(rng); n > 0; --n) positions.insert(position(rng));
        m[d] = {positions.begin(), positions.end()};
    }
    return m;
}

// Random lists of differing density against the set operations of the
// model, walked by next() and by skips of random length.
TEST(MatchCursorTest, RandomListsAgreeWithSetOperations) {
    std::mt19937 rng(15);
    for (int round = 0; round < 300; ++round) {
        std::uniform_int_distribution<int> operands(1, 4);
        std::vector<Model> models;
        for (int k = operands(rng); k > 0; --k) {
            models.push_back(randomModel(rng, 80, std::uniform_int_distribution<int>(2, 70)(rng)));
        }
        const Op op = static_cast<Op>(round % 3);
        const bool encoded = round % 2 == 1;
        const Walk want = expected(op, models);

        Fixture walked(op, models, encoded);
        ASSERT_EQ(walk(*walked.top), want) << "round " << round;

        Fixture skipped(op, models, encoded);
        int32_t target = 0;
        while (true) {
            skipped.top->skipTo(target);
            const auto at = want.lower_bound(target);
            const int32_t doc = at == want.end() ? kEndOfDocuments : at->first;
            ASSERT_EQ(skipped.top->doc(), doc) << "round " << round << " skip to " << target;
            if (doc == kEndOfDocuments) break;
            // A skip backwards or onto the current document stays.
            skipped.top->skipTo(doc - 3);
            ASSERT_EQ(skipped.top->doc(), doc);
            std::vector<std::pair<int32_t, int>> records;
            for (const Occurrence &o : skipped.top->positions()) records.emplace_back(o.position, o.length);
            ASSERT_EQ(records, at->second) << "round " << round << " document " << doc;
            // Every leaf below stands on the document or beyond it.
            for (const auto &c : skipped.cursors) ASSERT_GE(c->doc(), doc);
            target = doc + std::uniform_int_distribution<int32_t>(1, 9)(rng);
        }
    }
}

// Nested operators: (a AND b) OR (c NOT d), the bound of an AND the smallest
// of its operands'.
TEST(MatchCursorTest, NestedOperatorsAndDocumentBounds) {
    std::mt19937 rng(7);
    for (int round = 0; round < 100; ++round) {
        std::vector<Model> m;
        for (int k = 0; k < 4; ++k) m.push_back(randomModel(rng, 60, 40));
        std::vector<HitList> lists;
        for (const Model &x : m) lists.push_back(encodedList(x, 1));
        ListCursor a(lists[0]), b(lists[1]), c(lists[2]), d(lists[3]);
        AndCursor both({&a, &b});
        NotCursor without(c, {&d});
        OrCursor top({&both, &without});
        EXPECT_EQ(both.documentBound(), std::min(m[0].size(), m[1].size()));
        EXPECT_EQ(without.documentBound(), m[2].size());
        EXPECT_EQ(top.documentBound(), both.documentBound() + without.documentBound());
        std::set<int32_t> want;
        for (int32_t x = 0; x < 60; ++x) {
            if ((m[0].contains(x) && m[1].contains(x)) || (m[2].contains(x) && !m[3].contains(x))) want.insert(x);
        }
        std::set<int32_t> got;
        for (top.next(); !top.atEnd(); top.next()) got.insert(top.doc());
        EXPECT_EQ(got, want) << "round " << round;
    }
}

// A scope keeps the documents it holds, with their records; an empty scope
// none, a scope beyond the last document ends the walk.
TEST(MatchCursorTest, ScopeKeepsTheDocumentsOfAnEarlierResult) {
    std::mt19937 rng(3);
    for (int round = 0; round < 100; ++round) {
        const Model m = randomModel(rng, 60, 50);
        std::vector<int32_t> scope;
        for (int32_t d = 0; d < 70; ++d) {
            if (std::uniform_int_distribution<int>(0, 99)(rng) < (round % 4) * 30) scope.push_back(d);
        }
        const HitList list = encodedList(m, 1);
        ListCursor inner(list);
        ScopeCursor kept(inner, scope);
        Walk want;
        for (const auto &[d, positions] : m) {
            if (!std::binary_search(scope.begin(), scope.end(), d)) continue;
            for (const int32_t p : positions) want[d].emplace_back(p, 1);
        }
        EXPECT_EQ(walk(kept), want) << "round " << round;
        EXPECT_EQ(kept.documentBound(), std::min(m.size(), scope.size()));
    }
}

// Within-unit AND: a mark opens the unit that begins at its position; the
// strict form keeps the documents and records of units holding both
// operands, mode F every document with the share of its best unit.
TEST(MatchCursorTest, WithinUnitAndTestsUnitsOfTheSeparator) {
    const Model marks{{1, {10, 20}}, {2, {10}}, {5, {10}}};
    const Model a{{1, {3, 12}}, {2, {5}}, {3, {4}}, {4, {1}}, {5, {10}}};
    const Model b{{1, {15}}, {2, {25}}, {3, {6}}, {5, {9}}};
    int separators_read = 0;
    UnitMarks units([&](int16_t number) {
        EXPECT_EQ(number, 3);
        ++separators_read;
        return flatList(marks, 0);
    });
    for (const bool encoded : {false, true}) {
        const HitList la = encoded ? encodedList(a, 1) : flatList(a, 1);
        const HitList lb = encoded ? encodedList(b, 2) : flatList(b, 2);

        ListCursor sa(la), sb(lb);
        AndCursor both({&sa, &sb});
        WithinUnitCursor strict(both, {&sa, &sb}, units, 3, false);
        EXPECT_EQ(walk(strict), (Walk{{1, {{12, 1}, {15, 2}}}, {3, {{4, 1}, {6, 2}}}})) << encoded;

        ListCursor fa(la), fb(lb);
        OrCursor any({&fa, &fb});
        WithinUnitCursor shared(any, {&fa, &fb}, units, 3, true);
        std::map<int32_t, int32_t> shares;
        for (shared.next(); !shared.atEnd(); shared.next()) shares[shared.doc()] = shared.partialShare();
        EXPECT_EQ(shares, (std::map<int32_t, int32_t>{{1, 0}, {2, 1}, {3, 0}, {4, 1}, {5, 1}})) << encoded;
        shared.skipTo(1);
        EXPECT_TRUE(shared.atEnd());
    }
    EXPECT_EQ(separators_read, 1);
}

// Gram pieces align at their offsets from the run's start; phrase runs
// chain, each starting where the one before it ends. A document holding
// every part but not in place is passed over.
TEST(MatchCursorTest, GramPiecesAndPhraseRunsAlign) {
    const Model first{{1, {5, 9}}, {2, {3}}, {3, {8}}, {6, {20}}};
    const Model second{{1, {7, 20}}, {2, {4}}, {6, {22}}};
    const Model third{{1, {9}}, {6, {24, 26}}};
    for (const bool encoded : {false, true}) {
        const auto list = [&](const Model &m, uint16_t length) {
            return encoded ? encodedList(m, length) : flatList(m, length);
        };
        const HitList a = list(first, 2), b = list(second, 2), c = list(third, 1);

        ListCursor ga(a), gb(b), gc(c);
        GramCursor grams({{&ga, 1}, {&gb, 3}}, 4);
        EXPECT_EQ(walk(grams), (Walk{{1, {{4, 4}}}, {6, {{19, 4}}}})) << encoded;
        ListCursor three_a(a), three_b(b), three_c(c);
        GramCursor three({{&three_a, 0}, {&three_b, 2}, {&three_c, 4}}, 5);
        EXPECT_EQ(walk(three), (Walk{{1, {{5, 5}}}, {6, {{20, 5}}}})) << encoded;

        ListCursor pa(a), pb(b), pc(c);
        PhraseCursor phrase({&pa, &pb, &pc});
        EXPECT_EQ(walk(phrase), (Walk{{1, {{5, 5}}}, {6, {{20, 5}}}})) << encoded;
        ListCursor qa(a), qc(c);
        PhraseCursor gap({&qa, &qc});
        EXPECT_EQ(walk(gap), (Walk{})) << encoded;
    }
}

// A restriction keeps the occurrences its test accepts against the
// document's marks and passes over documents left without one; collected,
// they form the restricted hit list.
TEST(MatchCursorTest, RestrictionKeepsAcceptedOccurrences) {
    const Model marks{{1, {5, 10}}, {4, {2}}};
    const Model occurrences{{1, {2, 8, 15}}, {2, {3}}, {4, {1, 2, 7}}, {6, {4}}};
    const HitList mark_list = flatList(marks, 0);
    // Inside the second unit: from the first mark up to the second.
    const auto second_unit = [](const Occurrence &o, std::span<const Occurrence> m) {
        return UnitMarks::unitOf(m, o.position) == 1;
    };
    for (const bool encoded : {false, true}) {
        const HitList list = encoded ? encodedList(occurrences, 1) : flatList(occurrences, 1);
        ListCursor all(list);
        RestrictionCursor kept(all, mark_list, second_unit);
        EXPECT_EQ(flat(collectHits(kept)), (Flat{{1, {8}}, {4, {2, 7}}})) << encoded;
    }
}

// Two cursors over one encoded list decode into buffers of their own.
TEST(MatchCursorTest, CursorsOverOneListKeepTheirOwnPositions) {
    const Model m{{2, {1, 5}}, {4, {7}}, {9, {3, 11, 12}}};
    const HitList list = encodedList(m, 1);
    ListCursor first(list), second(list);
    first.skipTo(2);
    second.skipTo(9);
    const std::span<const Occurrence> at2 = first.positions();
    const std::span<const Occurrence> at9 = second.positions();
    ASSERT_EQ(at2.size(), 2u);
    ASSERT_EQ(at9.size(), 3u);
    EXPECT_EQ(at2[1].position, 5);
    EXPECT_EQ(at9[2].position, 12);
    EXPECT_EQ(first.documentBound(), 3u);
}

}  // namespace
}  // namespace ndx::match
