// Hit information: the occurrence records of one document mapped back onto
// the bytes of the document's text.
//
// Positions are counted exactly as document intake counts them, with the
// text layer's own routines: the text is normalized as a document (lines
// split at the line feed, trimmed and joined) piece by piece, every
// normalized character with the source bytes it came from, and the runs are
// told apart with the records' unit kind as separating rule: every
// character of a run takes one position, the first being startpos + 1;
// blanks between runs take none. One pass over the text, in memory that
// grows with the number of records, not with the text; it ends as soon as
// every record is placed.
//
// Checks, in order (the count 0 returns before any of them):
// | check                                         | retcode | errcode |
// |-----------------------------------------------|---------|---------|
// | occs or hitinfo NULL                          | 2       | 1119    |
// | a negative record count                       | 2       | 5590    |
// | a negative doclen, or docmp NULL with doclen  | 2       | 5591    |
// | startpos outside 0..1073741822                | 34      | 1120    |
// | codepage outside 1..36                        | 108     | 1121    |
// | records not ascending by document, position,  | 110     | 1122    |
// |   length                                      |         |         |
// | unit kind of the first record with a length   | 22      | 1511    |
// |   other than 0 or 1                           |         |         |
#ifndef NDX_SEARCH_RESULTS_HITINFO_H
#define NDX_SEARCH_RESULTS_HITINFO_H

#include <cstdint>

#include "ndx_search.h"

namespace ndx {

namespace errcode {
inline constexpr int32_t kHitinfoPointer = 1119;
inline constexpr int32_t kHitinfoStartPosition = 1120;
inline constexpr int32_t kHitinfoCodepage = 1121;
inline constexpr int32_t kHitinfoSequence = 1122;
inline constexpr int32_t kHitinfoUnitKind = 1511;
inline constexpr int32_t kHitinfoCount = 5590;
inline constexpr int32_t kHitinfoText = 5591;
}  // namespace errcode

struct HitinfoCall {
    const char *docmp;
    int32_t doclen;
    int32_t occnum;
    const NDXOcc *occs;
    int32_t startpos;
    NDXHitInfo *hitinfo;
    uint8_t codepage;
};

// Checks the call and fills hitinfo; raises the failure.
void getHitinfo(const HitinfoCall &call);

}  // namespace ndx

#endif  // NDX_SEARCH_RESULTS_HITINFO_H
