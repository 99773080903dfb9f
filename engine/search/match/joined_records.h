// The records of the operands that stand on a document, in operand order:
// a single such operand's records as they are, several copied one after
// the other into buffer; and whether there are any, decoding no positions
// where the operands can tell.
#ifndef NDX_SEARCH_MATCH_JOINED_RECORDS_H
#define NDX_SEARCH_MATCH_JOINED_RECORDS_H

#include <span>
#include <vector>

#include "search/match/cursor.h"

namespace ndx::match {

std::span<const Occurrence> joinedRecords(std::span<Cursor *const> operands, int32_t docno,
                                          std::vector<Occurrence> &buffer);
bool anyRecords(std::span<Cursor *const> operands, int32_t docno);

}  // namespace ndx::match

#endif  // NDX_SEARCH_MATCH_JOINED_RECORDS_H
