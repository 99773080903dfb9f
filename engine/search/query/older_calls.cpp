/*
 * Helpers for the older search entry points. olderResult joins outpath and outfn with
 * joinOutputPath, checks the length against kMaxResultPath and fills a type-1 file result record.
 * orderOfOperator writes the order expression that joins words 1..wordnum with one operator.
 */
#include "search/query/older_calls.h"

#include <cstdio>
#include <cstring>

#include "frame/status.h"

namespace ndx {

std::string joinOutputPath(const char *outpath, const char *name) {
    // Without this case a root outpath would give "//name".
    if (std::strcmp(outpath, "/") == 0) return std::string("/") + name;
    return std::string(outpath) + "/" + name;
}

NDXResult olderResult(const char *outfn, const char *outpath, int32_t missing_errcode, int32_t too_long_errcode) {
    // Both names are needed before any path is built; either missing fails with the caller's
    // missing_errcode.
    if (outfn == nullptr || outpath == nullptr) fail(kNameTooLong, missing_errcode);
    const std::string path = joinOutputPath(outpath, outfn);
    if (path.size() > kMaxResultPath) fail(kNameTooLong, too_long_errcode);
    NDXResult r{};
    r.res_type = NDX_RESULT_FILE;
    r.res_dataform = 1;
    // The copy includes the terminating NUL, so the path plus one byte must fit res_fname.
    std::memcpy(r.res_fname, path.c_str(), path.size() + 1);
    return r;
}

std::string orderOfOperator(int32_t wordnum, const NDXOperator &op) {
    std::string joint;
    switch (op.op) {
        case 'A':
            joint = " * ";
            break;
        case 'O':
            joint = " + ";
            break;
        case 'N':
            joint = " - ";
            break;
        case 'D':
            joint = " *" + std::to_string(op.op_dlmno) + " ";
            break;
        default:
            break;
    }
    std::string order;
    // For example, wordnum 3 with op 'D' and op_dlmno 2 gives "1 *2 2 *2 3". A wordnum of 0 or
    // less gives an empty string.
    for (int32_t i = 1; i <= wordnum; ++i) order += (i > 1 ? joint : "") + std::to_string(i);
    return order;
}

}  // namespace ndx
