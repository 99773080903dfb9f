// The tokenizer of condition kind 6: the query language plus item
// conditions written in back quotes, each one type-9 term.
//
//   `Tn=value`   character item n (1-254) equal to value: a "phrase" or a
//                bare value up to # < $ / or blank, 1-128 bytes normalized,
//                optionally followed by #C / #N and <xy> as for words
//   `Nn=v`       numeric item n (1 and above) equal to v (1-31 digits)
//   `Nn=[a,b]`   numeric item n in an interval: [ or ( opens inclusive or
//                exclusive, ] or ) closes; a bound is 1-31 digits or *,
//                which means no limit
// Blanks around the text inside the back quotes are ignored.
#ifndef NDX_SEARCH_QUERY_ITEM_CONDITION_H
#define NDX_SEARCH_QUERY_ITEM_CONDITION_H

#include "search/query/query_tokenizer.h"

namespace ndx {

class ItemQueryTokenizer : public QueryTokenizer {
public:
    using QueryTokenizer::QueryTokenizer;
    PostfixEntry next() override;

private:
    PostfixEntry itemTerm();
    void readCharValue(std::size_t begin, std::size_t end, PostfixEntry &term);
    void readNumericValue(std::size_t begin, std::size_t end, TermInfo &term) const;
};

}  // namespace ndx

#endif  // NDX_SEARCH_QUERY_ITEM_CONDITION_H
