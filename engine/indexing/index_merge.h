// Merging the halves of one index part: the main half and the
// supplementary half, each without the documents of its deletion list,
// become a new main half (generation 2, ".new"); the commit switches it in
// and removes the supplementary half and the deletion lists
// (half_switch.h, kind 'G'), the cancel removes it.
//
// Opening a part merge removes what an interrupted build or merge left
// (finishing an interrupted switch first), then merges when there is a
// supplementary half or the main half's deletion list holds documents;
// otherwise nothing is merged and the commit changes nothing. The inputs
// are read through a merge buffer of 3 MB. The X-index state of the new
// half follows its word keys: 'D' when none needs an X-index, 'N' when they
// are those of the old main half (its X-index pair is copied at commit),
// 'T' when they are those of the supplementary half (likewise), else 'R':
// the X-index is built anew from the merged word keys. A main half in
// block files is merged in place (blocked_update.h): its postings change
// in the block files, and the new main half gets its own key file and
// companions.
//
// | check                                                | retcode | errcode |
// |------------------------------------------------------|---------|---------|
// | index name of 64 bytes or more                        | 29      | 25      |
// | index directory of 128 bytes or more                  | 35      | 26      |
// | work directory of 128 bytes or more                   | 35      | 27      |
// | the main half does not exist (the part is skipped)    | 20      | 4832    |
// | the main half keeps its postings in block files that  | 50      | 4831    |
// |   a supplementary half in block files shares          |         |         |
// | a cancel when the no-cancel setting is 'Y' (the new   | 2       | 2023    |
// |   files are removed all the same)                     |         |         |
#ifndef NDX_INDEXING_INDEX_MERGE_H
#define NDX_INDEXING_INDEX_MERGE_H

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "indexing/build_log.h"
#include "indexing/build_params.h"
#include "indexing/half_switch.h"
#include "ndx_build.h"

namespace ndx {

class WriterLock;

inline constexpr int64_t kMergeBufferBytes = 3145728;

struct MergeSpec {
    std::string index_name;
    std::string idxdir;
    std::string wrkdir;
    IndexPart part;
    const NDXSysParm *sysp = nullptr;
};

// Fails when the index name or a directory is too long for the merge.
void checkMergeNames(const MergeSpec &spec);

class PartMerge {
public:
    static constexpr char kTag[9] = "MERGEWRK";

    // Runs the merge of one part (20 when its main half does not exist).
    explicit PartMerge(const MergeSpec &spec);
    // Removes the work files, prints " End" and the timing report.
    ~PartMerge();
    PartMerge(const PartMerge &) = delete;
    PartMerge &operator=(const PartMerge &) = delete;

    bool tagged() const { return std::memcmp(tag_, kTag, sizeof tag_) == 0; }
    // Whether anything was merged (a commit of nothing changes nothing).
    bool merged() const { return merged_; }
    char xindexState() const { return xindex_state_; }

    // 'C' removes the new files (2/2023 when the no-cancel setting forbids
    // it); anything else switches them in ('G', the renames under the
    // lock's switch byte).
    void finish(char go_or_cancel, WriterLock *lock);
    // The switch that commits the merged half, when something was merged;
    // the merge of both parts commits their switches together.
    std::optional<PartSwitch> commitSwitch() const;

private:
    void merge(const KeyFileHeader &main, bool supp_exists);
    void decideXIndex(const KeyFileHeader &merged, const KeyFileHeader &main, const KeyFileHeader *supp);

    char tag_[9] = "MERGEWRK";
    MergeSpec spec_;
    PartFiles files_;
    SystemSettings settings_;
    BuildLog log_;
    bool merged_ = false;
    char xindex_state_ = 'D';
};

}  // namespace ndx

#endif  // NDX_INDEXING_INDEX_MERGE_H
