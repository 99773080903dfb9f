// Reserved-field checks of the caller's build records. Each record's
// reserved areas are its members named reserved...; any non-zero byte there
// is return code 128 with the record's error code.
//
// | record             | errcode |
// |--------------------|---------|
// | NDXCreateParm      | 1704    |
// | NDXBoundaryInfo    | 1705    |
// | NDXFieldBoundary   | 1706    |
// | NDXSysParm         | 1707    |
// | NDXItem            | 1708    |
// | NDXDocInfo         | 1753    |
#ifndef NDX_INDEXING_CALLER_RECORDS_H
#define NDX_INDEXING_CALLER_RECORDS_H

#include "ndx_build.h"

namespace ndx {

void checkReserved(const NDXCreateParm &p);
void checkReserved(const NDXBoundaryInfo &b);
void checkReserved(const NDXFieldBoundary &f);
void checkReserved(const NDXSysParm &s);
void checkReserved(const NDXItem &item);
void checkReserved(const NDXDocInfo &info);

}  // namespace ndx

#endif  // NDX_INDEXING_CALLER_RECORDS_H
