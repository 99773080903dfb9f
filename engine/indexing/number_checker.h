// The number-in-use test of a build: whether a new document's number is
// held by a live document of the existing index.
//
// For each existing half (main, supplementary) the checker keeps a
// forward-only cursor over the documents of the half (its document table)
// and one over the half's deletion list as it was when the build started.
// A number is in use when a half holds it and does not list it as deleted.
// Numbers only ascend within a build, so the cursors only move forward.
#ifndef NDX_INDEXING_NUMBER_CHECKER_H
#define NDX_INDEXING_NUMBER_CHECKER_H

#include <cstdint>
#include <string>
#include <vector>

#include "storage/file_set.h"

namespace ndx {

class NumberChecker {
public:
    NumberChecker() = default;
    // Loads the halves of the part that exist (none exists: nothing is in use).
    NumberChecker(const std::string &index_name, const std::string &directory, const IndexPart &part);

    bool inUse(int32_t docno);

private:
    struct Half {
        std::vector<int32_t> documents;
        std::vector<int32_t> deleted;
        std::size_t doc_at = 0;
        std::size_t deleted_at = 0;
    };
    std::vector<Half> halves_;
};

}  // namespace ndx

#endif  // NDX_INDEXING_NUMBER_CHECKER_H
