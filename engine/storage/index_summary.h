// What the key file headers of a part tell about an index without reading
// its keys: the main half's header and, when the half exists, the
// supplementary half's.
#ifndef NDX_STORAGE_INDEX_SUMMARY_H
#define NDX_STORAGE_INDEX_SUMMARY_H

#include <cstdint>
#include <optional>
#include <string>

#include "storage/file_set.h"
#include "storage/key_file_format.h"

namespace ndx {

struct IndexSummary {
    KeyFileHeader main{};
    std::optional<KeyFileHeader> supplementary;

    // The highest document number of either half.
    int32_t highestDocno() const;
};

// Reads the headers of the part's primary pairs: 29/447 for an index name
// of 64 bytes or more, 20/4514 when the main half does not exist, 23/449
// for a key file without the version tag.
IndexSummary readIndexSummary(const std::string &idxname, const std::string &idxdir, const IndexPart &part);

}  // namespace ndx

#endif  // NDX_STORAGE_INDEX_SUMMARY_H
