// The index the benchmarks build through the exported calls: a 2-gram
// full-text index named "bench" with the default blocks, the engine's own
// log off, every document added as new, then committed. Shared by
// build_bench (documents held in memory) and compare/ndx_peer (documents read
// from files as the build goes).
#ifndef NDX_BENCH_INDEX_H
#define NDX_BENCH_INDEX_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "ndx4base.h"

namespace ndx::bench {

// Create parameters of the benchmarks' index; fold_case folds words to one case.
inline NDXCreateParm createParameters(int codepage, bool fold_case) {
    NDXCreateParm parm{};
    parm.index_type = 2;
    parm.codepage = static_cast<uint8_t>(codepage);
    parm.index_purpose = 1;
    parm.disable = fold_case ? 0x01 : 0x00;
    parm.block_threshold = -1;
    parm.block_size = 0xFFFF;
    return parm;
}

// Builds count documents into a new index "bench" in out (work files in
// work), document i numbered first + i with the text textOf(i) gives, with
// a postings pool of pool_size bytes (0: the engine's default for a batch
// build). Stops at the first failure; st holds the outcome.
template <class TextOf>
void buildIndex(const std::string &out, const std::string &work, int codepage, bool fold_case, std::size_t count,
                int32_t first, TextOf textOf, NDXStatus &st, int32_t pool_size = 0) {
    const NDXCreateParm parm = createParameters(codepage, fold_case);
    NDXSysParm sys{};
    sys.displaylog = 'N';
    sys.poolsize = pool_size;
    void *h = nullptr;
    int32_t maxdoc = 0;
    st = NDXStatus{};
    NDXcreateIndexInit(&h, "bench", out.c_str(), work.c_str(), 'N', 'B', &parm, &sys, &maxdoc, &st);
    for (std::size_t i = 0; st.retcode == 0 && i < count; ++i) {
        const std::string &text = textOf(i);
        int32_t start = 0;
        NDXcreateIndexOneDoc(h, text.data(), static_cast<int32_t>(text.size()), first + static_cast<int32_t>(i),
                             &start, nullptr, &st);
    }
    if (st.retcode == 0) NDXcreateIndexLast(h, &st);
    if (st.retcode == 0) NDXcreateIndexTerm(h, 'G', &st);
}

}  // namespace ndx::bench

#endif
