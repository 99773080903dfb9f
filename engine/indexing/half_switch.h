// Putting the result of a build or deletion in place, giving it up, and
// finishing what an interrupted switch left behind. All steps are renames
// and removals in the index directory (layout in storage/file_set.h; the
// renames of each kind of switch and the switch record in
// storage/switch_record.h).
//
// Committing the switches of the parts of one index:
//   1. the X-index pair of the old supplementary half is copied into the
//      new half when the build kept it (X-index state 'N');
//   2. every file and directory of the new halves and deletion lists, and
//      the index directory, are flushed to stable storage; then the switch
//      record is written (and flushed, with its directory) with every
//      part's kind and 0 renames done: the commit point;
//   3. the renames run while the writer holds the index's switch lock, so
//      no reader opens files in the middle of them; the record is
//      rewritten after each, which flushes the index directory, so each
//      rename is on stable storage before the next one;
//   4. the record goes, then the ".old" directories.
// A writer that starts while a record is there completes its renames
// first (a rename whose source is gone was done already); without a record
// nothing live was touched, and the ".new" and ".old" leftovers are removed.
#ifndef NDX_INDEXING_HALF_SWITCH_H
#define NDX_INDEXING_HALF_SWITCH_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "storage/file_set.h"
#include "storage/index_lock.h"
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

// The switch one part's commit needs.
struct PartSwitch {
    PartFiles files;
    char kind;  // 'M', 'F', 'L', 'G' or 'U'
};

// Completes the renames of a committed switch that was cut short, then
// removes what went to ".old".
void finishInterruptedSwitch(const std::string &name, const std::string &directory);

// Removes the ".new" and ".old" halves and deletion directories of both
// pairs.
void removeLeftovers(const PartFiles &files);

// The switch of a flushed build ('M' next to a main half, else 'F'); with
// X-index state 'N' the old supplementary half's X-index pair is copied
// into the new half first.
PartSwitch newHalfSwitch(const PartFiles &files, bool main_exists, char xindex_state);

// The switch of a merge of both halves into a new main half ('G'), run at
// once; with X-index state 'N' the old main half's X-index pair, with 'T'
// the supplementary half's, is copied into the new main half first.
PartSwitch mergedHalfSwitch(const PartFiles &files, char xindex_state);

// The switch of a build that flushed nothing, or of a deletion: 'L' when
// there is a ".new" deletion directory, else none.
std::optional<PartSwitch> deletionListSwitch(const PartFiles &files);

// Commits the switches of parts of one index together (steps 2 to 4
// above). With a lock, the renames run under its switch byte.
void runSwitches(const std::vector<PartSwitch> &switches, WriterLock *lock);

// Removes the new halves of both pairs and the ".new" deletion directory,
// unless a committed switch is under way (its record exists): then they
// are the index, and the next writer completes the switch.
void discardNewFiles(const PartFiles &files);

// Copies the X-index pair of one half into another half's directory.
void copyXIndexPair(const PartFiles &files, int32_t from, int32_t to);

// Removes a deletion directory variant with its lists.
void removeDeletionDirectory(const PartFiles &files, int32_t variant);

}  // namespace ndx

#endif  // NDX_INDEXING_HALF_SWITCH_H
