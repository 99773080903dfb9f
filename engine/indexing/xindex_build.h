// The X-index of a half: an index of the X-grams of the half's word keys,
// so that searches can find word keys by their parts (masks, fuzzy
// matching). Its "documents" are the word keys: the record index of a key
// counted from the start of the word-key group.
//
// Each word key, unless the marker byte of its first unit equals the X-test
// mark of the header (by default 0, which leaves out the word-start-mark
// keys), is wrapped in a start mark (0x11, 0) and an end mark (0x12, 0):
// the X-gram starting at the start mark and at each of the key's units is
// registered at positions 1, 2, ... (zero-padded at the end); with X-grams
// of one unit the end mark alone follows at the next position; a key
// shorter than the X-gram is registered once more without the start mark
// at position 2. When the index distinguishes case, each of these grams is
// registered folded as well where folding changes it. A sentence-end
// registration (kind 0) closes the key.
#ifndef NDX_INDEXING_XINDEX_BUILD_H
#define NDX_INDEXING_XINDEX_BUILD_H

#include <cstdint>

#include "indexing/build_log.h"
#include "indexing/section.h"

namespace ndx {

struct XIndexSettings {
    FileSet work_pair;               // X-index pair in the work directory
    KeyFileHeader header_template;   // basic information of the X-index pair
    int32_t pool_bytes = 0;
    int32_t pool_growth = 0;
    int codepage = 1;
    bool fold_case = false;          // the index distinguishes case
};

// Builds the X-index of the word keys of primary into target.
Section buildXIndex(const Section &primary, const FileSet &target, const XIndexSettings &settings, BuildLog &log);

}  // namespace ndx

#endif  // NDX_INDEXING_XINDEX_BUILD_H
