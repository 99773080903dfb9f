/*
 * Builds a part's index-attribute record and hands it out: makeCparm fills a CParm from the create
 * attributes, and NDX_createIndexInfo copies the record that a part context already holds.
 */
#include "indexing/index_info.h"

#include <cstring>

#include "indexing/build_errcodes.h"
#include "indexing/part_build.h"
#include "frame/status.h"
#include "frame/trace.h"

namespace ndx {

CParm makeCparm(const CreateAttributes &a, uint8_t purpose, PoolShare share) {
    CParm c{};
    c.gram_length = a.gram_length;
    c.xgram_length = a.xgram_length;
    c.char_width = a.char_width;
    c.stored_width = a.stored_width;
    std::memcpy(c.marks, kKeyMarks, sizeof c.marks);
    c.codepage = a.codepage;
    c.purpose = purpose;
    c.disable = a.disable;
    c.word_rule = a.word_rule;
    // A set kDisableFoldCase bit leaves the routine null; otherwise the code page picks it.
    c.fold_case = (a.disable & kDisableFoldCase) == 0 ? caseFoldRoutine(a.codepage) : nullptr;
    c.set_mark = setKeyMark;
    c.test_mark = testKeyMark;
    c.block_threshold = a.block_threshold;
    // Both block codes are set to the unused value whatever the attributes say.
    c.reserved50 = kUnusedBlockCode;
    c.nd_block_code = kUnusedBlockCode;
    c.lf_block_kb = a.block_size;
    c.stop_word_flag = a.stop_word_flag;
    c.pool_share = share;
    return c;
}

void NDX_createIndexInfo(const PartBuild *cwp, CParm *cparm) {
    if (trace::on()) {
        trace::title("NDX_createIndexInfo");
        trace::param("cwp", cwp, sizeof(PartBuild));
    }
    // The check fails before anything is written, so *cparm stays untouched on error.
    if (cwp == nullptr || !cwp->tagged()) fail(kHandleError, errcode::kNoPartContext);
    *cparm = cwp->cparm();
    if (trace::on()) {
        trace::param("*cparm", cparm, sizeof *cparm);
        trace::title("NDX_createIndexInfo end");
    }
}

}  // namespace ndx
