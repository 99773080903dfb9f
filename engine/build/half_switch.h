// Putting the result of a build in place, giving it up, and finishing what
// an interrupted switch left behind. All steps are renames and removals in
// the index directory of one part (layout in storage/file_set.h).
//
// A switch is a fixed list of renames, one directory each:
//
// | kind | when                          | renames, in order                        |
// |------|-------------------------------|------------------------------------------|
// | 'M'  | a build next to a main half   | supp -> supp.old, del -> del.old,        |
// |      |                               | supp.new -> supp, del.new -> del         |
// | 'F'  | the first build of the part   | supp -> supp.old, main -> main.old,      |
// |      |                               | del -> del.old, supp.new -> main,        |
// |      |                               | del.new -> del                           |
// | 'L'  | new deletion lists only       | del -> del.old, del.new -> del           |
// | 'G'  | a merge of both halves        | main -> main.old, supp -> supp.old,      |
// |      |                               | del -> del.old, main.new -> main,        |
// |      |                               | del.new -> del                           |
//
// ("supp" is the supplementary half directory, "del" the deletion
// directory.) Before the first rename a switch record is written into the
// index directory: the kind and the number of renames done, rewritten
// (atomically, through a temporary file) after each rename. The record is
// removed after the last rename; then the ".old" directories are removed.
// A start that finds a record resumes the switch at the recorded rename
// (a rename whose source is gone was done already); without a record
// nothing live was touched, and the ".new" and ".old" leftovers are
// removed. For an X-index state 'N' the old supplementary half's X-index
// pair is copied into the new half before the record is written; after a
// merge, 'N' copies the old main half's pair into the new main half and
// 'T' the supplementary half's.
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

// Finishes an interrupted switch, then removes the ".new" and ".old" halves
// and deletion directories of both pairs.
void removeLeftovers(const PartFiles &files);

// The switch of a flushed build ('M' or 'F', above).
void switchInNewHalf(const PartFiles &files, bool main_exists, char xindex_state);

// The switch of a merge ('G', above).
void switchInMergedHalf(const PartFiles &files, char xindex_state);

// Commit of a build that flushed nothing, and of a deletion: the ".new"
// deletion directory, when there is one, replaces the current one ('L').
void switchDeletionLists(const PartFiles &files);

// The path of the part's switch record.
std::string switchRecordPath(const PartFiles &files);

// Removes the new halves of both pairs and the ".new" deletion directory.
void discardNewFiles(const PartFiles &files);

// Removes a deletion directory variant with its lists.
void removeDeletionDirectory(const PartFiles &files, int32_t variant);

}  // namespace ndx

#endif  // NDX_BUILD_HALF_SWITCH_H
