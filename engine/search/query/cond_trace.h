// The trace of a search condition: the record, its scope, its strings, the
// simple options and every struct word and item element with its members.
#ifndef NDX_SEARCH_QUERY_COND_TRACE_H
#define NDX_SEARCH_QUERY_COND_TRACE_H

#include "ndx_search.h"

namespace ndx {

// Writes the condition's trace lines; nothing while the trace is off.
void traceCondition(const NDXSearchCond &cond);

}  // namespace ndx

#endif  // NDX_SEARCH_QUERY_COND_TRACE_H
