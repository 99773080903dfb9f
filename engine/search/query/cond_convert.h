// Conversion of search conditions into the structured forms the thesaurus
// works on: simple (1) and query (2) conditions become struct conditions
// (3), queries with item conditions (6) become mixed conditions (5).
//
// The converted words, their unit ranges, their texts (back in code page
// bytes) and the new order expression live in one buffer that the
// condition handle owns:
// | part              | size                                              |
// |-------------------|---------------------------------------------------|
// | element array     | n * sizeof(NDXStructWord) or n * sizeof(NDXMixElem)|
// | unit ranges       | 8 bytes per range pair of every word              |
// | texts             | each word's or value's bytes, padded to 8 bytes   |
// | order expression  | ASCII, NUL-terminated                             |
// The order expression of a simple condition is "1 ", "2 ", ... joined by
// " * ", " + ", " - ", " *n " or " ? "; that of a query is the optimized
// expression written back in infix form: "( 1 * 2 ) + 3 ", "!S ( 1 + 2 ) ".
#ifndef NDX_SEARCH_QUERY_COND_CONVERT_H
#define NDX_SEARCH_QUERY_COND_CONVERT_H

#include "ndx_search.h"

namespace ndx {

enum class ConvertForm {
    kStruct,  // NDXconvertSearchCond
    kMix,     // NDXconvertSearchCond_Mix
};

// The body of the two conversion entry points.
void convertSearchCondition(NDXCondHandle **hdlpp, const NDXSearchCond &cond, NDXSearchCond *out,
                            ConvertForm form);

// Frees the handle and its buffer and sets *hdlpp to NULL; NULL does nothing.
void releaseCondHandle(NDXCondHandle **hdlpp);

}  // namespace ndx

#endif  // NDX_SEARCH_QUERY_COND_CONVERT_H
