// The simple word list (condition kind 1): blank-separated words, a word
// that starts with a quotation mark being a phrase up to its closing mark
// (two marks in a row stand for one). No operators, options or parentheses:
// every word takes its options from simple_option, and one operator of
// arity n joins all n words ('A' AND, 'D' AND within a unit, 'N' AND NOT,
// anything else OR).
#ifndef NDX_SEARCH_QUERY_SIMPLE_LIST_H
#define NDX_SEARCH_QUERY_SIMPLE_LIST_H

#include "ndx_search.h"
#include "search/query/postfix.h"

namespace ndx {

// Fills pc.text and pc.postfix from cond.simple_query and cond.simple_option.
void parseSimpleList(const NDXSearchCond &cond, ParsedCondition &pc);

}  // namespace ndx

#endif  // NDX_SEARCH_QUERY_SIMPLE_LIST_H
