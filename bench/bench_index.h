// Building an index "bench" of documents through the exported calls, the
// way the benchmarks that need one do it: default pool, documents numbered
// from 1 in the order given, committed at the end.
#ifndef NDX_BENCH_BENCH_INDEX_H
#define NDX_BENCH_BENCH_INDEX_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ndx4base.h"

namespace ndx_bench {

// Builds the documents into a new index "bench" in out; false on failure.
inline bool buildIndex(const std::vector<std::string> &docs, int codepage, const std::string &out, const std::string &work,
                std::string &error) {
    NDXCreateParm parm{};
    parm.index_type = 2;
    parm.codepage = static_cast<uint8_t>(codepage);
    parm.index_purpose = 1;
    parm.block_threshold = -1;
    parm.block_size = 0xFFFF;
    NDXSysParm sys{};
    sys.displaylog = 'N';
    NDXStatus st{};
    void *h = nullptr;
    int32_t maxdoc = 0;
    NDXcreateIndexInit(&h, "bench", out.c_str(), work.c_str(), 'N', 'B', &parm, &sys, &maxdoc, &st);
    for (std::size_t i = 0; st.retcode == 0 && i < docs.size(); ++i) {
        int32_t start = 0;
        NDXcreateIndexOneDoc(h, docs[i].data(), static_cast<int32_t>(docs[i].size()), static_cast<int32_t>(i + 1),
                             &start, nullptr, &st);
    }
    if (st.retcode == 0) NDXcreateIndexLast(h, &st);
    if (st.retcode == 0) NDXcreateIndexTerm(h, 'G', &st);
    if (st.retcode != 0) error = "retcode " + std::to_string(st.retcode) + " errcode " + std::to_string(st.errcode);
    return st.retcode == 0;
}

}  // namespace ndx_bench

#endif  // NDX_BENCH_BENCH_INDEX_H
