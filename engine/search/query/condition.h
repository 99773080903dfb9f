// Parsing and validation of search conditions: the one place where a
// condition record of any of the six forms becomes a postfix array, and
// where every rule on its fields is checked, in this order:
//   1. reserved bytes: the condition and its simple options (128/1700,
//      1701), the skip record (1751), the scope record (1703);
//   2. the code page (108, with the caller's errcode);
//   3. parsing by cond_type; the element arrays of kinds 3, 4 and 5 need
//      zero reserved bytes (1709, 1710, 1754) and a count and an order
//      expression (25/1087, 25/1211); then every word term: kind, mask
//      priority, text, result file path length, precision, ranges, start
//      option, field-or-ranges;
//   4. operators: code, separator number, and their count;
//   5. mask characters of words;
//   6. item conditions of kinds 4 and 5;
//   7. the scope;
//   8. the skip record.
#ifndef NDX_SEARCH_QUERY_CONDITION_H
#define NDX_SEARCH_QUERY_CONDITION_H

#include <cstdint>

#include "ndx_search.h"
#include "search/query/postfix.h"

namespace ndx {

// Step 1.
void checkConditionReserved(const NDXSearchCond &cond);
// The reserved bytes of a result record (a search's result or its scope):
// 128 / 1703 when one is not zero.
void checkResultReserved(const NDXResult &r);

// Step 2: 108 with errcode unless cond.codepage is 1-36.
void checkConditionCodePage(const NDXSearchCond &cond, int32_t errcode);

// The condition types a caller takes; any other fails with 2 and type_errcode.
struct ConditionTypes {
    unsigned accepted;  // bit n set: cond_type n is taken
    int32_t type_errcode;
};
inline constexpr unsigned condTypeBit(int cond_type) { return 1u << cond_type; }

// Step 3, parsing: the unoptimized postfix array of the condition.
ParsedCondition parseCondition(const NDXSearchCond &cond, ConditionTypes types);

// Steps 3 (terms) to 8 on a parsed condition.
void validateParsedCondition(const ParsedCondition &pc, const NDXSearchCond &cond);

// Steps 1 to 8 as a search runs them (code page errcode 1603, cond_type
// errcode 1605). The result is not optimized yet: the search settles the
// operator modes first.
ParsedCondition validateSearchCondition(const NDXSearchCond &cond);

// True for a scope that names no documents (validated: the search then
// returns an empty result at once).
bool scopeIsEmpty(const NDXSearchCond &cond);

}  // namespace ndx

#endif  // NDX_SEARCH_QUERY_CONDITION_H
