// Replacing an index with operation 'N': the new index keeps only the parts
// the build did not select from the old one; a selected part that received
// nothing is gone after the commit.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "indexing/build_api_fixture.h"
#include "indexing/commit_test_support.h"
#include "frame/status.h"
#include "storage/index_reader.h"

namespace {

using ndx::testing::BuildApiTest;
using ndx::testing::countQuery;
using ndx::testing::numericItem;
using ndx::testing::SearchCount;

class NewIndexTest : public BuildApiTest {
protected:
    // A build of the given purpose: text documents (numbers from first_text
    // on, each holding word) and item documents (numbers from first_item on).
    void buildParts(uint8_t purpose, const char *word, int32_t first_text, int text_docs, int32_t first_item,
                    int item_docs) {
        const NDXCreateParm parm = ndx::testing::createParm(purpose);
        NDXSysParm quiet{};
        quiet.displaylog = 'N';
        void *h = init('N', &parm, &quiet);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        for (int i = 0; i < text_docs; ++i) {
            addDoc(h, {first_text + i, word});
            ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        }
        for (int i = 0; i < item_docs; ++i) {
            const NDXItem item = numericItem(1, 7.0);
            NDXcreateItemIndexOneDoc(h, first_item + i, 1, &item, &st_);
            ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        }
        NDXcreateIndexLast(h, &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        NDXcreateIndexTerm(h, 'G', &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    }

    // The documents of a part's main half; none when the part is missing.
    std::set<int32_t> partDocuments(const ndx::IndexPart &part) {
        std::set<int32_t> docs;
        try {
            const auto keys = half(true, part);
            for (const auto &[doc, positions] : keys.at(ndx::testing::slot('&'))) docs.insert(doc);
        } catch (const ndx::CNdxException &e) {
            EXPECT_EQ(e.status().retcode, 20);
        }
        return docs;
    }
};

std::set<int32_t> range(int32_t first, int count) {
    std::set<int32_t> s;
    for (int i = 0; i < count; ++i) s.insert(first + i);
    return s;
}

// The old index: text documents 1-3 with "oldword", item documents 1-3.
// Then one 'N' build; the parts it selects hold only what it added.
TEST_F(NewIndexTest, ARebuildKeepsOnlyThePartsItDidNotSelect) {
    struct Case {
        const char *what;
        uint8_t purpose;
        int text_docs;  // numbered from 10, word "newword"
        int item_docs;  // numbered from 20
        std::set<int32_t> text;
        std::set<int32_t> items;
    };
    const Case cases[] = {
        {"both parts, only text added", 3, 2, 0, range(10, 2), {}},
        {"both parts, nothing added", 3, 0, 0, {}, {}},
        {"both parts, both added", 3, 2, 1, range(10, 2), range(20, 1)},
        {"text part only, text added", 1, 2, 0, range(10, 2), range(1, 3)},
        {"text part only, nothing added", 1, 0, 0, {}, range(1, 3)},
        {"item part only, nothing added", 2, 0, 0, range(1, 3), {}},
        {"item part only, items added", 2, 0, 1, range(1, 3), range(20, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        buildParts(3, "oldword", 1, 3, 1, 3);
        buildParts(c.purpose, "newword", 10, c.text_docs, 20, c.item_docs);
        EXPECT_EQ(partDocuments(ndx::kTextPart), c.text);
        EXPECT_EQ(partDocuments(ndx::kItemPart), c.items);
        const bool old_text_kept = c.text == range(1, 3);
        EXPECT_EQ(countQuery(out_, "oldword").docs, old_text_kept ? 3 : 0);
    }
}

// A rebuild that empties the index: searches report that it does not exist.
TEST_F(NewIndexTest, AnIndexEmptiedByARebuildIsNotFound) {
    buildParts(1, "oldword", 1, 3, 0, 0);
    ASSERT_EQ(countQuery(out_, "oldword"), (SearchCount{0, 0, 3}));
    buildParts(1, "newword", 10, 0, 0, 0);
    EXPECT_EQ(countQuery(out_, "oldword").retcode, 20);
}

}  // namespace
