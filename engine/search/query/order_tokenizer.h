// The tokenizer of order expressions (condition kinds 3, 4 and 5): element
// numbers combined with the operators of the query language, read byte by
// byte as ASCII.
//
//   n            element n of the condition's array (1-based)
//   + * - #      OR, AND, AND NOT, NOT binding tightest
//   *n           AND within one unit of separator n
//   !            the whole-document set, then #: "!3" is all documents
//                except those of element 3
//   ( )          parentheses
// An operator (and !) may be followed directly by a mode letter S or F.
// Bytes below '!' are skipped; any other byte is a syntax error.
#ifndef NDX_SEARCH_QUERY_ORDER_TOKENIZER_H
#define NDX_SEARCH_QUERY_ORDER_TOKENIZER_H

#include <cstdint>
#include <string_view>

#include "search/query/parser.h"

namespace ndx {

class OrderTokenizer : public Tokenizer {
public:
    // element_count elements can be named; a number outside 1..count fails
    // with 102 and range_errcode. Terms carry only their itemNo.
    OrderTokenizer(std::string_view order, int32_t element_count, int32_t range_errcode)
        : order_(order), count_(element_count), range_errcode_(range_errcode) {}
    PostfixEntry next() override;

private:
    char modeAfterOperator();

    std::string_view order_;
    std::size_t pos_ = 0;
    int32_t count_;
    int32_t range_errcode_;
    bool not_due_ = false;
    char not_mode_ = 0;
};

}  // namespace ndx

#endif  // NDX_SEARCH_QUERY_ORDER_TOKENIZER_H
