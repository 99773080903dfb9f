// The deletion-list slots of a part of a build or deletion handle.
//
// | slot              | starts from                  | filled by                | at the end                     |
// |-------------------|------------------------------|--------------------------|--------------------------------|
// | main list         | the main half's Main.DEL     | deletions, replacements  | ".new" Main.DEL (main exists)  |
// | supplementary     | the supp. half's Supp.DEL    | deletions                | ".new" Supp.DEL (supp exists   |
// |                   |                              |                          | and was not rewritten)         |
// | supplementary base| Supp.DEL when not empty      | deletions, replacements  | not written: the merge that    |
// | (builds only)     | (builds only)                |                          | rewrites the supp. half drops  |
// |                   |                              |                          | its documents                  |
//
// Deletions enter the base list too, so that a build that rewrites the
// supplementary half does not bring back documents deleted while it ran.
#ifndef NDX_INDEXING_DELETION_SLOTS_H
#define NDX_INDEXING_DELETION_SLOTS_H

#include <cstdint>
#include <memory>
#include <span>

#include "storage/deletion_list.h"
#include "storage/file_set.h"

namespace ndx {

class DeletionSlots {
public:
    DeletionSlots() = default;
    // main_fs, supp_fs: the primary pairs of generations 0 and 1.
    DeletionSlots(FileSet main_fs, FileSet supp_fs) : main_fs_(std::move(main_fs)), supp_fs_(std::move(supp_fs)) {}

    // Loads the main and supplementary lists and starts the base list
    // (builds only; deletion handles have none).
    void loadForBuild();

    void addDeleted(std::span<const int32_t> docnos);
    void addReplacement(int32_t docno);

    // The main list, loaded when it was not yet.
    const DeletionList &mainList();

    // The documents the base half loses in the final merge, or null.
    std::shared_ptr<const DeletionList> baseList() const;

    // Writes the lists that survive into the ".new" deletion directory.
    // Returns whether anything was written.
    bool write(bool main_exists, bool supp_kept);

private:
    void loadMissing();

    FileSet main_fs_;
    FileSet supp_fs_;
    std::unique_ptr<DeletionList> main_;
    std::unique_ptr<DeletionList> supp_;
    std::shared_ptr<DeletionList> base_;
};

}  // namespace ndx

#endif  // NDX_INDEXING_DELETION_SLOTS_H
