// The older search entry points build a condition and a result record from
// plain parameters: the result goes to a type-1 file outpath/outfn, and the
// counts come back through ansdocnum/ansoccnum.
#ifndef NDX_SEARCH_QUERY_OLDER_CALLS_H
#define NDX_SEARCH_QUERY_OLDER_CALLS_H

#include <cstdint>
#include <string>
#include <vector>

#include "ndx_search.h"

namespace ndx {

inline constexpr std::size_t kMaxResultPath = 223;

// outpath and name joined by '/'; an outpath of exactly "/" gives "/name".
std::string joinOutputPath(const char *outpath, const char *name);

// The result record of an older call: type 1, data form 1, file
// outpath/outfn. Fails with 35 and missing_errcode when outfn or outpath is
// absent, with too_long_errcode when the path is longer than 223 bytes.
NDXResult olderResult(const char *outfn, const char *outpath, int32_t missing_errcode, int32_t too_long_errcode);

// The order expression of a word list joined by one operator: "1 * 2",
// "1 + 2", "1 - 2", "1 *n 2" for op A, O, N, D (n = op_dlmno); the numbers
// alone for any other op.
std::string orderOfOperator(int32_t wordnum, const NDXOperator &op);

}  // namespace ndx

#endif  // NDX_SEARCH_QUERY_OLDER_CALLS_H
