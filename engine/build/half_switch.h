// Putting the result of a build in place, giving it up, and repairing what
// an interrupted switch left behind. All steps are renames and removals in
// the index directory of one part (layout in storage/file_set.h).
//
// Switch of a flushed build, whose new supplementary half (generation 3)
// is complete:
//   1. the supplementary half goes to ".old";
//   2a. with a main half: (X-index state 'N': the old supplementary half's
//       X-index pair is copied into the new half), the deletion directory
//       goes to ".old", the new half becomes the supplementary half, the
//       ".new" deletion directory becomes the current one;
//   2b. without a main half: the main half and the deletion directory go to
//       ".old", the new half becomes the main half, the ".new" deletion
//       directory becomes the current one, the old main half is removed;
//   3. the ".old" deletion directory and the old supplementary half are
//      removed.
// The rename of the new half is the point of no return. A switch cut short
// before it is rolled back at the next start (what went to ".old" comes
// back, the new files are removed); one cut short after it is completed
// (the ".new" deletion directory becomes current). Renames and removals of
// things that are not there are skipped.
#ifndef NDX_BUILD_HALF_SWITCH_H
#define NDX_BUILD_HALF_SWITCH_H

#include <cstdint>
#include <string>

#include "storage/file_set.h"
#include "storage/maintenance.h"

namespace ndx {

class PartFiles {
public:
    PartFiles(std::string index_name, std::string directory, const IndexPart &part)
        : name_(std::move(index_name)), directory_(std::move(directory)), part_(part) {}

    FileSet primary(int32_t generation) const;
    HalfFiles half(int32_t generation) const;
    bool halfExists(int32_t generation) const;
    std::string halfDirectory(int32_t generation) const;
    // The deletion directory of a variant: 0 current, 2 ".new", 4 ".old".
    std::string deletionDirectory(int32_t variant) const;

    const std::string &name() const { return name_; }
    const std::string &directory() const { return directory_; }
    const IndexPart &part() const { return part_; }

private:
    std::string name_;
    std::string directory_;
    IndexPart part_;
};

// Repairs an interrupted switch, then removes the ".new" and ".old" halves
// and deletion directories of both pairs.
void removeLeftovers(const PartFiles &files);

// The switch of a flushed build (above).
void switchInNewHalf(const PartFiles &files, bool main_exists, char xindex_state);

// Commit of a build that flushed nothing, and of a deletion: the ".new"
// deletion directory, when there is one, replaces the current one.
void switchDeletionLists(const PartFiles &files);

// Removes the new halves of both pairs and the ".new" deletion directory.
void discardNewFiles(const PartFiles &files);

// Removes a deletion directory variant with its lists.
void removeDeletionDirectory(const PartFiles &files, int32_t variant);

}  // namespace ndx

#endif  // NDX_BUILD_HALF_SWITCH_H
