// NDXgetHitinfo: occurrence records mapped onto document bytes, its checks,
// and a round trip through index building and search over random documents.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "frame/test_support.h"
#include "ndx4base.h"
#include "search/results/hitinfo.h"
#include "text/document.h"
#include "text/key_routines.h"
#include "text/normalize.h"

namespace {

// Code page numbers passed both to NDXgetHitinfo and to index building. All three lie in the
// accepted range 1..36, so only the failure cases with code page 0 or 37 reach the code page
// check.
constexpr uint8_t kLatin = 8;   // Windows 1252
constexpr uint8_t kSjis = 1;
constexpr uint8_t kUtf8 = 34;

// Test shorthand for one occurrence record: the first normalized position of the hit (the first
// character after startpos is 1), its length in positions, and the unit kind that picks the
// separating rule (0 unless given).
struct Occ {
    int32_t position;
    uint16_t length;
    uint8_t unit_kind = 0;
};

// Builds the records in the given order, all in one document (3 unless given) with quality 100 and
// every other field zeroed. Nothing is sorted, so a caller can deliberately break the ascending
// order the call checks.
std::vector<NDXOcc> records(const std::vector<Occ> &occs, int32_t docno = 3) {
    std::vector<NDXOcc> out;
    for (const Occ &o : occs) {
        NDXOcc r{};
        r.docno = docno;
        r.position = o.position;
        r.length = o.length;
        r.quality = 100;
        r.unit_kind = o.unit_kind;
        out.push_back(r);
    }
    return out;
}

// The status of one call, and one (start, end) byte pair for each record, in record order.
struct Mapped {
    NDXStatus status;
    std::vector<std::pair<int32_t, int32_t>> hits;
};

// Fills the status with 0x5A bytes and every hit with -7 before the call. A field the call never
// writes then shows up as a mismatch instead of passing as zero or as the -1 an unplaced record
// gets.
Mapped mapHits(const std::string &text, const std::vector<NDXOcc> &occs, uint8_t codepage, int32_t startpos = 0) {
    Mapped m{};
    std::memset(&m.status, 0x5A, sizeof m.status);
    std::vector<NDXHitInfo> info(occs.size(), NDXHitInfo{-7, -7});
    NDXgetHitinfo(text.data(), static_cast<int32_t>(text.size()), static_cast<int32_t>(occs.size()), occs.data(),
                  startpos, info.data(), codepage, &m.status);
    // Hits are copied in record order, so hits[i] always belongs to occs[i].
    for (const NDXHitInfo &h : info) m.hits.emplace_back(h.start, h.end);
    return m;
}

using Hits = std::vector<std::pair<int32_t, int32_t>>;

// Each expected pair is a half-open byte range [start, end) into text. For example, "quick" at
// position 1 with length 5 becomes (0, 5).
struct MappingCase {
    const char *name;
    uint8_t codepage;
    std::string text;
    std::vector<Occ> occs;
    Hits expected;
};

TEST(Hitinfo, MapsRecordsOntoTheBytesOfTheText) {
    // Worked case "alpha  \n   beta gamma": the line is trimmed and joined, so alpha holds
    // positions 1-5, beta 6-9 and gamma 10-14. Beta therefore maps to bytes 11..15 and gamma to
    // 16..21. A record of length 0 maps to an empty range at the first byte that takes a position.
    const std::vector<MappingCase> cases = {
        {"word at the very start", kLatin, "quick brown fox", {{1, 5}}, {{0, 5}}},
        {"later words count letters only", kLatin, "quick brown fox", {{6, 5}, {11, 3}}, {{6, 11}, {12, 15}}},
        {"document-level record", kLatin, "  \n\t hello world", {{1, 0}}, {{5, 5}}},
        {"lines trimmed and joined", kLatin, "alpha  \n   beta gamma", {{6, 4}, {10, 5}}, {{11, 15}, {16, 21}}},
        {"hit across a line break", kLatin, "alpha\nbeta", {{1, 9}}, {{0, 10}}},
        // Under rule 0 the digits form an other run whose inner blank takes
        // a position; under rule 1 they are two words and the blank none.
        {"rule 0 counts the blank inside an other run", kLatin, "12 34 ab", {{6, 2, 0}}, {{6, 8}}},
        {"rule 1 makes digits words", kLatin, "12 34 ab", {{5, 2, 1}}, {{6, 8}}},
        // x 1 2 y: x 1, "1 2" an other run at 2-4, y 5.
        {"a gram that starts on a blank inside an other run", kLatin, "x 1 2 y", {{3, 2}}, {{3, 5}}},
        {"a gram that ends on a blank inside an other run", kLatin, "x 1 2 y", {{2, 2}}, {{2, 4}}},
        {"blanks between an other run and a word take no position", kLatin, "1   ab", {{2, 2}}, {{4, 6}}},
        {"a long stretch of blanks inside an other run", kLatin, "1" + std::string(300, ' ') + "2",
         {{152, 1}, {302, 1}}, {{151, 152}, {301, 302}}},
        {"Shift-JIS grams advance two bytes a position", kSjis, "\x93\xfa\x96\x7b\x8c\xea", {{2, 2}}, {{2, 6}}},
        {"Shift-JIS lines join without a blank", kSjis, "\x93\xfa\x96\x7b \n\x8c\xea", {{2, 2}}, {{2, 8}}},
        {"half-width katakana with its sound mark is one position", kSjis, "\xb6\xde\xb1\xb2", {{2, 2}}, {{2, 4}}},
        {"UTF-8 characters of three bytes", kUtf8, "ab \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", {{4, 1}}, {{6, 9}}},
        {"UTF-8 mixed with ASCII words", kUtf8, "\xe6\x97\xa5\xe6\x9c\xac fox", {{3, 3}}, {{7, 10}}},
        {"record beyond the text stays unset", kLatin, "one two", {{1, 3}, {9, 2}}, {{0, 3}, {-1, -1}}},
        {"hit running past the end ends at the text's end", kLatin, "one two", {{4, 9}}, {{4, 7}}},
        // A long record whose end comes after that of a later record still
        // gets its own end.
        {"nested records each get their end", kLatin, "aaaa bbbb cccc", {{2, 8}, {3, 1}}, {{1, 11}, {2, 3}}},
    };
    // Each case must succeed and match exactly. The case name is streamed so that a failure names
    // its row.
    for (const MappingCase &c : cases) {
        const Mapped m = mapHits(c.text, records(c.occs), c.codepage);
        EXPECT_EQ(m.status.retcode, 0) << c.name;
        EXPECT_EQ(m.hits, c.expected) << c.name;
    }
}

// startpos carries the positions used by text before the slice. Records numbered for the whole
// document then map into the slice with every byte offset reduced by the slice's start.
TEST(Hitinfo, SecondHalfMapsLikeTheWholeDocument) {
    const std::string first = "alpha beta\n";
    const std::string second = "gamma delta epsilon";
    // Five positions for alpha and four for beta; the blank and the line break take none. Position
    // 10 is therefore gamma.
    const int32_t first_positions = 9;  // alpha, beta
    const std::vector<NDXOcc> in_second = records({{10, 5}, {15, 5}, {20, 7}});
    const Mapped whole = mapHits(first + second, in_second, kLatin);
    const Mapped half = mapHits(second, in_second, kLatin, first_positions);
    ASSERT_EQ(whole.status.retcode, 0);
    ASSERT_EQ(half.status.retcode, 0);
    // Eleven bytes ("alpha beta\n"); the whole-document ranges for gamma, delta and epsilon must
    // be exactly this much larger.
    const auto offset = static_cast<int32_t>(first.size());
    for (std::size_t i = 0; i < in_second.size(); ++i) {
        EXPECT_EQ(half.hits[i].first, whole.hits[i].first - offset) << i;
        EXPECT_EQ(half.hits[i].second, whole.hits[i].second - offset) << i;
    }
    // "beta gamma" begins in the first half: start 0 in the second.
    const Mapped crossing = mapHits(second, records({{6, 9}}), kLatin, first_positions);
    EXPECT_EQ(crossing.hits, (Hits{{0, 5}}));
    // A hit wholly in the first half is not in the second.
    EXPECT_EQ(mapHits(second, records({{1, 5}}), kLatin, first_positions).hits, (Hits{{-1, -1}}));
}

// The text is read only as far as the records need: with every page after
// the first lines made unreadable, mapping the hits of the first line still
// returns (in a child process, which a read there would kill).
TEST(Hitinfo, ReadsTheTextOnlyAsFarAsItsRecordsNeed) {
    // The text spans 64 pages, and only the first 32 stay readable.
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t readable = 32 * page;
    const std::size_t size = 64 * page;
    // An anonymous private mapping, so that mprotect can revoke access to whole pages.
    void *memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    char *text = static_cast<char *>(memory);
    const std::string line = "lorem ipsum dolor sit amet\n";
    // "fox jumps\n" holds both records: fox at positions 1-3 is bytes 0..3, and jumps at 4-8 is
    // bytes 4..9.
    std::memcpy(text, "fox jumps\n", 10);
    // Fills the rest with repeated lines. The min() truncates the last copy so that nothing is
    // written past size.
    for (std::size_t at = 10; at < size; at += line.size()) {
        std::memcpy(text + at, line.data(), std::min(line.size(), size - at));
    }
    // From here on every page is PROT_NONE, so any read of it faults.
    ASSERT_EQ(mprotect(text + readable, size - readable, PROT_NONE), 0);
    const std::vector<NDXOcc> occs = records({{1, 3}, {4, 5}});
    // The block runs in a child process. doclen is the full 64 pages, so the child exits 0 only if
    // the call stops reading once both records are placed and returns the right ranges. A fault
    // ends the child by a signal, and ExitedWithCode(0) then fails.
    EXPECT_EXIT(
        {
            NDXHitInfo info[2];
            NDXStatus st;
            NDXgetHitinfo(text, static_cast<int32_t>(size), 2, occs.data(), 0, info, kLatin, &st);
            const bool right = st.retcode == 0 && info[0].start == 0 && info[0].end == 3 && info[1].start == 4 &&
                               info[1].end == 9;
            std::exit(right ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The child's outcome leaves the parent's mapping untouched, so it is unmapped here.
    munmap(memory, size);
}

// One refused call: which pointers to pass as NULL, the start position and code page to pass, and
// the retcode and errcode expected.
struct FailureCase {
    const char *name;
    std::vector<NDXOcc> occs;
    bool null_occs;
    bool null_hitinfo;
    int32_t startpos;
    uint8_t codepage;
    int32_t retcode;
    int32_t errcode;
};

TEST(Hitinfo, RefusesBadCallsInOrder) {
    const std::vector<NDXOcc> good = records({{1, 3}});
    // Document 4 followed by document 3 breaks the ascending order by document.
    std::vector<NDXOcc> other_doc_first = records({{5, 1}}, 4);
    other_doc_first.push_back(records({{1, 1}}, 3)[0]);
    // Rows with several faults fix the order of the checks. NULL occs together with start -1 and
    // code page 0 gives the pointer error. Start -1 with code page 0 gives the start position
    // error. In "unit kind 2" the first record has length 0, so its kind 7 is never checked and
    // the second record's kind 2 fails. Kind 2 on out-of-order records still gives the sequence
    // error.
    const std::vector<FailureCase> cases = {
        {"occs NULL", good, true, false, 0, kLatin, 2, 1119},
        {"hitinfo NULL", good, false, true, 0, kLatin, 2, 1119},
        {"pointer before start position", good, true, false, -1, 0, 2, 1119},
        {"start position negative", good, false, false, -1, kLatin, 34, 1120},
        {"start position too large", good, false, false, 1073741823, kLatin, 34, 1120},
        {"start position before code page", good, false, false, -1, 0, 34, 1120},
        {"code page 0", good, false, false, 0, 0, 108, 1121},
        {"code page 37", good, false, false, 0, 37, 108, 1121},
        {"smaller position after a larger one", records({{5, 2}, {3, 2}}), false, false, 0, kLatin, 110, 1122},
        {"shorter record after a longer one", records({{5, 2}, {5, 1}}), false, false, 0, kLatin, 110, 1122},
        {"smaller document after a larger one", other_doc_first, false, false, 0, kLatin, 110, 1122},
        {"unit kind 2", records({{1, 0, 7}, {2, 1, 2}}), false, false, 0, kLatin, 22, 1511},
        {"sequence before unit kind", records({{5, 2, 2}, {3, 2, 2}}), false, false, 0, kLatin, 110, 1122},
    };
    // A valid text, so that no text error can mask the check under test.
    const std::string text = "one two three";
    for (const FailureCase &c : cases) {
        NDXStatus st;
        std::memset(&st, 0x5A, sizeof st);
        // Every case has at least one record, so the count-0 shortcut never hides a check.
        std::vector<NDXHitInfo> info(c.occs.size());
        NDXgetHitinfo(text.data(), static_cast<int32_t>(text.size()), static_cast<int32_t>(c.occs.size()),
                      c.null_occs ? nullptr : c.occs.data(), c.startpos, c.null_hitinfo ? nullptr : info.data(),
                      c.codepage, &st);
        EXPECT_EQ(st.retcode, c.retcode) << c.name;
        EXPECT_EQ(st.errcode, c.errcode) << c.name;
    }
}

TEST(Hitinfo, GuardsCountAndTextAndAcceptsNoRecords) {
    const std::vector<NDXOcc> good = records({{1, 3}});
    NDXHitInfo info{};
    NDXStatus st;
    // Count -1 with every other argument valid yields retcode 2 and the count errcode.
    NDXgetHitinfo("abc", 3, -1, good.data(), 0, &info, kLatin, &st);
    EXPECT_EQ(st.retcode, 2);
    EXPECT_EQ(st.errcode, ndx::errcode::kHitinfoCount);
    // A NULL text with a nonzero doclen is refused. So is a negative doclen, even with a valid
    // text.
    NDXgetHitinfo(nullptr, 3, 1, good.data(), 0, &info, kLatin, &st);
    EXPECT_EQ(st.retcode, 2);
    EXPECT_EQ(st.errcode, ndx::errcode::kHitinfoText);
    NDXgetHitinfo("abc", -3, 1, good.data(), 0, &info, kLatin, &st);
    EXPECT_EQ(st.errcode, ndx::errcode::kHitinfoText);
    // An empty text maps nothing.
    NDXgetHitinfo(nullptr, 0, 1, good.data(), 0, &info, kLatin, &st);
    EXPECT_EQ(st.retcode, 0);
    EXPECT_EQ(info.start, -1);
    EXPECT_EQ(info.end, -1);
    // No records: success before any check.
    std::memset(&st, 0x5A, sizeof st);
    // Count 0 succeeds even with NULL pointers, start -9 and code page 0. The whole status, first
    // filled with 0x5A, must come back all zero.
    NDXgetHitinfo(nullptr, 5, 0, nullptr, -9, nullptr, 0, &st);
    const NDXStatus zero{};
    EXPECT_EQ(std::memcmp(&st, &zero, sizeof st), 0);
}

// Round trip: random documents indexed through the exported build calls,
// searched word by word; every occurrence must map to bytes that normalize
// (case folded) to the query word, and every place an ASCII word was put
// must be among the mapped starts.
class HitinfoRoundTrip : public ::testing::Test {
protected:
    struct Document {
        std::string text;
        // The key is the word as it stands in the corpus, and the offset is the byte where that
        // word begins. A word capitalized in the text is still recorded under its corpus spelling.
        std::map<std::string, std::set<int32_t>> word_offsets;  // lower-case word -> byte offsets
    };

    // The index "rt" is built and searched in this directory.
    ndx::testing::ScratchDir dir_{true};

    // The bytes normalized as index building normalizes a document (lines
    // trimmed and joined), case folded.
    static std::string normalizedFolded(uint8_t codepage, const std::string &s) {
        // normalizeDocument returns how many bytes of out it used. Only that prefix is case folded
        // and kept. The query and each mapped range both pass through here, so they are compared
        // on the same terms.
        std::vector<uint8_t> out;
        const std::size_t length =
            ndx::normalizeDocument(codepage, std::span(reinterpret_cast<const uint8_t *>(s.data()), s.size()),
                                   ndx::normalize_flag::kWordType1, ndx::textDescriptor(codepage), out);
        ndx::foldCase(out.data(), length, ndx::charWidth(codepage));
        return std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(length));
    }

    // What random documents are made of.
    struct Corpus {
        // These words are also the queries.
        std::vector<std::string> words = {"alpha", "beta", "gamma", "delta", "fox", "dog", "river", "stone"};
        std::vector<std::string> ideographs;
        // Separating rule handed to index building.
        uint8_t word_rule = 0;
        int documents = 25;
        int tokens = 5;               // at least, and up to 40 more
        unsigned line_break_odds = 1;  // 1 in how many line breaks stays one (else a blank)
    };

    // A document of tokens + 0..39 tokens. One in three tokens (when ideographs exist) is 1 to 4
    // ideographs joined with no separator and is not recorded in word_offsets. The " 42 "
    // separator puts digits in every corpus.
    static Document randomDocument(std::mt19937 &rng, const Corpus &c) {
        static const char *const separators[] = {" ", "  ", "\n", " \n  ", ", ", ". ", "\t", " 42 "};
        Document d;
        const int tokens = c.tokens + static_cast<int>(rng() % 40);
        for (int t = 0; t < tokens; ++t) {
            if (!d.text.empty()) {
                const char *separator = separators[rng() % std::size(separators)];
                const bool line_break = std::strchr(separator, '\n') != nullptr;
                // With line_break_odds above 1, a separator containing a line feed becomes a
                // single blank except one time in line_break_odds, which yields long lines. With
                // the default of 1, every separator is kept.
                d.text += line_break && c.line_break_odds > 1 && rng() % c.line_break_odds != 0 ? " " : separator;
            }
            if (!c.ideographs.empty() && rng() % 3 == 0) {
                const int n = 1 + static_cast<int>(rng() % 4);
                for (int i = 0; i < n; ++i) d.text += c.ideographs[rng() % c.ideographs.size()];
                continue;
            }
            std::string w = c.words[rng() % c.words.size()];
            // The offset is recorded before the first letter may be capitalized, so it always
            // points at the word's first byte.
            d.word_offsets[w].insert(static_cast<int32_t>(d.text.size()));
            // One word in four that starts with a lowercase letter is capitalized. Words starting
            // with a digit, such as "42" or "7up", are left alone. The index folds case, so these
            // still match the query.
            if (rng() % 4 == 0 && std::islower(static_cast<unsigned char>(w[0])) != 0) {
                w[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
            }
            d.text += w;
        }
        return d;
    }

    // Builds the index in order: init, one call per document, last, term. Document numbers are
    // indexes into docs, which checkWord relies on. ASSERTs here leave only this helper, so
    // callers must check HasFatalFailure().
    void buildIndex(uint8_t codepage, const std::vector<Document> &docs, uint8_t word_rule = 0) {
        NDXCreateParm parm{};
        parm.index_type = 2;
        parm.codepage = codepage;
        parm.index_purpose = 1;
        parm.disable = 1;  // fold case
        parm.word_rule = word_rule;
        parm.block_threshold = -1;
        parm.block_size = 0xFFFF;
        void *h = nullptr;
        int32_t currmax = 0;
        NDXStatus st;
        NDXSysParm quiet{};
        quiet.displaylog = 'N';
        NDXcreateIndexInit(&h, "rt", dir_.path().c_str(), dir_.path().c_str(), 'N', 'B', &parm, &quiet, &currmax,
                           &st);
        ASSERT_EQ(st.retcode, 0);
        for (std::size_t d = 0; d < docs.size(); ++d) {
            int32_t start = 0;
            NDXDocInfo info{};
            info.usDocType = NDX_DOC_NEW;
            NDXcreateIndexOneDocExt(h, docs[d].text.data(), static_cast<int32_t>(docs[d].text.size()),
                                    static_cast<int32_t>(d), &start, nullptr, &info, &st);
            ASSERT_EQ(st.retcode, 0) << st.errcode;
        }
        NDXcreateIndexLast(h, &st);
        ASSERT_EQ(st.retcode, 0) << st.errcode;
        NDXcreateIndexTerm(h, 'G', &st);
        ASSERT_EQ(st.retcode, 0) << st.errcode;
    }

    // Searches one word and checks every occurrence; returns the number of
    // occurrences checked.
    int checkWord(uint8_t codepage, const std::vector<Document> &docs, const std::string &word,
                  const std::string &lower_word) {
        // The query is searched through a result handle. Each found document's records are mapped
        // over its full text with startpos 0, and every range must lie inside the text and
        // normalize to the query.
        NDXSearchCond cond{};
        cond.codepage = codepage;
        cond.cond_type = NDX_COND_QUERY;
        cond.query = word.c_str();
        NDXResult r{};
        r.res_type = NDX_RESULT_HANDLE;
        r.res_dataform = 1;
        NDXStatus st;
        NDXsearchIndex(nullptr, "rt", dir_.path().c_str(), nullptr, cond, nullptr, nullptr, nullptr, &r, &st);
        EXPECT_EQ(st.retcode, 0) << word << " " << st.errcode;
        if (st.retcode != 0) return 0;
        NDXsearchIndex_OpenResult(r.res_handle, nullptr, &st);
        // Computed once. A capitalized occurrence folds to the same bytes as the query.
        const std::string expected = normalizedFolded(codepage, word);
        int checked = 0;
        std::set<int32_t> found_docs;
        for (int32_t i = 0; i < r.result_docnum; ++i) {
            NDXOcc *occ = nullptr;
            int32_t n = 0;
            NDXsearchIndex_LookResult_Doc(r.res_handle, i, &occ, &n, nullptr, nullptr, &st);
            EXPECT_EQ(st.retcode, 0);
            // A document with no records has no occ[0] to read, so it is skipped.
            if (st.retcode != 0 || n == 0) continue;
            const Document &doc = docs[static_cast<std::size_t>(occ[0].docno)];
            found_docs.insert(occ[0].docno);
            std::vector<NDXHitInfo> info(static_cast<std::size_t>(n));
            NDXgetHitinfo(doc.text.data(), static_cast<int32_t>(doc.text.size()), n, occ, 0, info.data(), codepage,
                          &st);
            EXPECT_EQ(st.retcode, 0) << st.errcode;
            std::set<int32_t> starts;
            for (const NDXHitInfo &h : info) {
                // start >= 0 rejects records left unset at -1. The end may equal the text size,
                // since ranges are half-open.
                const bool inside = h.start >= 0 && h.start <= h.end && h.end <= static_cast<int32_t>(doc.text.size());
                EXPECT_TRUE(inside) << word << " mapped to [" << h.start << ", " << h.end << ")";
                if (!inside) continue;
                const std::string bytes = doc.text.substr(static_cast<std::size_t>(h.start),
                                                          static_cast<std::size_t>(h.end - h.start));
                EXPECT_EQ(normalizedFolded(codepage, bytes), expected)
                    << "query " << word << " mapped to \"" << bytes << "\" in document " << occ[0].docno;
                starts.insert(h.start);
                ++checked;
            }
            const auto placed = doc.word_offsets.find(lower_word);
            if (placed != doc.word_offsets.end()) {
                // Every byte offset where the word was written must begin some mapped range. This
                // catches occurrences that map to the wrong place.
                for (const int32_t offset : placed->second) {
                    EXPECT_TRUE(starts.contains(offset)) << word << " at " << offset << " in " << occ[0].docno;
                }
            }
        }
        // Every document that holds the word must have been found. Otherwise a search miss would
        // let the mapping checks pass vacuously.
        for (std::size_t d = 0; d < docs.size(); ++d) {
            if (docs[d].word_offsets.contains(lower_word)) {
                EXPECT_TRUE(found_docs.contains(static_cast<int32_t>(d)))
                    << word << " not found in " << d << " (" << r.result_docnum << " documents found)";
            }
        }
        // The result is closed before it is released.
        NDXsearchIndex_CloseResult(r.res_handle, nullptr, &st);
        NDXsearchIndex_ReleaseResult(r.res_handle, &st);
        return checked;
    }

    // Five documents of 8000 to 8039 tokens, keeping one line break in 500. Lines grow long enough
    // that hits fall on both sides of the cuts where normalization splits its pieces.
    static Corpus longDocuments(std::vector<std::string> ideographs) {
        Corpus c;
        c.ideographs = std::move(ideographs);
        c.documents = 5;
        c.tokens = 8000;
        c.line_break_odds = 500;
        return c;
    }

    // The fixed seed makes each test's documents the same on every run.
    void roundTrip(uint8_t codepage, const Corpus &c, unsigned seed) {
        std::mt19937 rng(seed);
        std::vector<Document> docs;
        for (int d = 0; d < c.documents; ++d) docs.push_back(randomDocument(rng, c));
        buildIndex(codepage, docs, c.word_rule);
        if (HasFatalFailure()) return;
        int checked = 0;
        for (const std::string &w : c.words) {
            checked += checkWord(codepage, docs, w, w);
        }
        // Each adjacent pair of ideographs is queried, along with the first of the two. The i + 1
        // < size form gives no iterations when there are no ideographs.
        for (std::size_t i = 0; i + 1 < c.ideographs.size(); ++i) {
            const std::string pair = c.ideographs[i] + c.ideographs[i + 1];
            checked += checkWord(codepage, docs, pair, pair);
            checked += checkWord(codepage, docs, c.ideographs[i], c.ideographs[i]);
        }
        // Guards against a run that found almost nothing and so proves little.
        EXPECT_GT(checked, 100) << "too few occurrences to say anything";
    }
};

// A default Corpus: Latin words, no ideographs, rule 0.
TEST_F(HitinfoRoundTrip, LatinWords) { roundTrip(kLatin, {}, 11); }

// Under separating rule 1 digits belong to words, so the records count
// positions differently from rule 0 wherever digits stand.
TEST_F(HitinfoRoundTrip, LettersAndDigitsWords) {
    Corpus c;
    c.words = {"alpha", "r2d2", "42", "b52", "fox", "7up", "river", "x1"};
    c.word_rule = 1;
    roundTrip(kLatin, c, 13);
}

// Rule 1 again, with entries of three bytes and one of two bytes.
TEST_F(HitinfoRoundTrip, LettersAndDigitsWordsInUtf8) {
    Corpus c;
    c.words = {"alpha", "r2d2", "42", "b52", "fox", "7up"};
    c.ideographs = {"\xe6\x97\xa5", "\xe6\x9c\xac", "\xc3\x97"};
    c.word_rule = 1;
    roundTrip(kUtf8, c, 41);
}

// The word after two digit words: under rule 0 the digits and the blank
// between them would take three positions, under rule 1 they take two.
TEST_F(HitinfoRoundTrip, AWordAfterDigitWordsOfALettersAndDigitsIndex) {
    // "target" starts at byte 4. Under rule 1 the digits take positions 1 and 2, so target holds
    // 3-8.
    const std::vector<Document> docs = {{"1 2 target", {{"target", {4}}}}};
    buildIndex(kLatin, docs, 1);
    ASSERT_FALSE(HasFatalFailure());
    // Exactly one occurrence must be found and mapped.
    EXPECT_EQ(checkWord(kLatin, docs, "target", "target"), 1);
}

TEST_F(HitinfoRoundTrip, ShiftJisWordsAndGrams) {
    Corpus c;
    // Two-byte entries only, searched as pairs and singly.
    c.ideographs = {"\x93\xfa", "\x96\x7b", "\x8c\xea", "\x82\xcc", "\xb6\xde"};
    roundTrip(kSjis, c, 23);
}

TEST_F(HitinfoRoundTrip, Utf8WordsAndGrams) {
    Corpus c;
    c.ideographs = {"\xe6\x97\xa5", "\xe6\x9c\xac", "\xe8\xaa\x9e", "\xe3\x81\xae", "\xc3\x97"};
    roundTrip(kUtf8, c, 37);
}

// Documents of tens of kilobytes, mostly on long lines: the text is
// normalized in many pieces, and hits fall on every side of their cuts.
TEST_F(HitinfoRoundTrip, LongDocumentsInLatin) { roundTrip(kLatin, longDocuments({}), 17); }

TEST_F(HitinfoRoundTrip, LongDocumentsInShiftJis) {
    // This list also has a one-byte entry, so ideograph runs mix characters of one and two bytes.
    roundTrip(kSjis, longDocuments({"\x93\xfa", "\x96\x7b", "\xb6\xde", "\xb1"}), 19);
}

}  // namespace
