// Item intake of the item part: the typed attribute values of one document.
//
// Numeric items ('N') register their order-preserving key (item_keys.h)
// with its length at positions 1, 2, ... in the order given. Character
// items ('C') with data are numbered per item number by occurrence (0, 1,
// ... in the order given, at most 1024 per number) and registered in the
// order (occurrence, item number), each in its own range of 130 positions:
// the item's characters, normalized as words and wrapped in the item's
// start and end marks, are separated into word runs (letters) and other
// runs (everything else, blanks included); word runs register their key,
// other runs their grams and, when they do not start the wrapped text,
// their prefixes. The document ends with an end-of-document registration
// at its extent (the position after the last one used).
#ifndef NDX_INDEXING_ITEM_INTAKE_H
#define NDX_INDEXING_ITEM_INTAKE_H

#include <cstdint>

#include "indexing/part_build.h"
#include "ndx_build.h"

namespace ndx {

struct ItemInput {
    int32_t docno = 0;
    int32_t item_num = 0;
    const NDXItem *items = nullptr;
    uint16_t doc_type = NDX_DOC_NEW;
};

// Checks and registers the items of a document (the steps after the
// handle and record checks of the entry point). Raises the failure.
void addItems(PartBuild &part, const ItemInput &in);

}  // namespace ndx

#endif  // NDX_INDEXING_ITEM_INTAKE_H
