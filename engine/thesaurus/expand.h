// ndxCNETexpandSearchCond: a search condition rewritten so that each of its
// words also matches the words the thesaurus relates to it.
//
// The condition is first converted to its structured form (struct, or
// mixed for conditions with items). Every word element then is looked up
// (refer.h) and each related word found becomes a copy of the element with
// the related word's text and the weight element weight x strength x 0.01
// (single precision, truncated; a weight of 0 counts as 100). The new
// elements follow the original ones, word by word, and in the order
// expression each expanded element number k becomes "( k + m1 + m2 ... )".
//
// The handle owns everything the output condition points to: the element
// array, the word texts, the order expression and one result item per new
// element (the summary). A second expansion with the same handle replaces
// all of it but keeps the lookup handle; a failure leaves only the lookup
// handle, a zeroed output condition and a null summary.
#ifndef NDX_THESAURUS_EXPAND_H
#define NDX_THESAURUS_EXPAND_H

#include <deque>
#include <string>
#include <vector>

#include "ndx_thesaurus.h"
#include "thesaurus/dict_paths.h"
#include "thesaurus/refer.h"

struct CnetExpandHandle {
    char tag[9] = "CNETEXPD";
    ndx::cnet::LookupHandle lookup;
    NDXCondHandle *converted = nullptr;  // the engine's conversion buffer
    std::vector<NDXStructWord> words;    // struct path
    std::vector<NDXMixElem> elements;    // mixed path
    std::deque<std::string> texts;       // related words' texts
    std::string order;
    std::vector<CnetResultItem> items;
    CnetExpandSummary summary{};

    CnetExpandHandle() = default;
    CnetExpandHandle(const CnetExpandHandle &) = delete;
    CnetExpandHandle &operator=(const CnetExpandHandle &) = delete;
    ~CnetExpandHandle();
    // Drops the data of the last expansion.
    void reset();
};

namespace ndx::cnet {

struct ExpandCall {
    const NDXSearchCond *cond;
    const CnetReferRequest *request;
    const CnetExpandOptions *options;
    int32_t reserved;
    NDXSearchCond *out;
    const CnetExpandSummary **summaryp;
};

// The checks after the name check, then the expansion into *handle. more
// receives 1 when a lookup was cut short.
void expandCondition(CnetExpandHandle &handle, const DictionaryPlace &place, const ExpandCall &call, int32_t &more);

// The order expression with every element k in expanded (1-based, k-1
// indexes it) replaced by "( k + m ... )"; 503/619 for a number outside
// 1..element_count.
std::string expandOrder(std::string_view order, int32_t element_count,
                        const std::vector<std::vector<int32_t>> &expanded);

}  // namespace ndx::cnet

#endif  // NDX_THESAURUS_EXPAND_H
