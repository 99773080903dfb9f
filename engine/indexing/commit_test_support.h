// Helpers of the commit tests: what a committed index holds, seen the way a
// caller sees it, through searches.
#ifndef NDX_INDEXING_COMMIT_TEST_SUPPORT_H
#define NDX_INDEXING_COMMIT_TEST_SUPPORT_H

#include <cstdint>
#include <string>

#include "ndx_search.h"

namespace ndx::testing {

// The outcome of a counting search: its return code and the documents found.
struct SearchCount {
    int32_t retcode = 0;
    int32_t errcode = 0;
    int32_t docs = 0;
    bool operator==(const SearchCount &) const = default;
};

inline SearchCount countQuery(const std::string &out, const std::string &query, const char *name = "ix") {
    NDXSearchCond cond{};
    cond.codepage = 1;
    cond.cond_type = NDX_COND_QUERY;
    cond.query = query.c_str();
    NDXResult res{};
    res.res_type = NDX_RESULT_COUNT;
    NDXStatus st{};
    NDXsearchIndex(nullptr, name, out.c_str(), nullptr, cond, nullptr, nullptr, nullptr, &res, &st);
    return {st.retcode, st.errcode, res.result_docnum};
}

}  // namespace ndx::testing

#endif  // NDX_INDEXING_COMMIT_TEST_SUPPORT_H
