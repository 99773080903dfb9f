// Whole-index maintenance on the directory layout of file_set.h: deleting
// an index or its supplementary halves, renaming, copying and moving an
// index, and the half and pair moves that building and merging use to put a
// new generation in place. Nothing here looks inside postings.
#ifndef NDX_STORAGE_MAINTENANCE_H
#define NDX_STORAGE_MAINTENANCE_H

#include <cstdint>
#include <string>

#include "storage/file_set.h"

namespace ndx {

// Bits of the delete function byte.
inline constexpr uint8_t kDeleteText = 0x01;
inline constexpr uint8_t kDeleteItem = 0x02;
inline constexpr uint8_t kDeleteSupplementaryOnly = 0x04;

// The two pairs of one half of one part.
struct HalfFiles {
    FileSet primary;
    FileSet xindex;
};

HalfFiles halfFiles(const std::string &name, const std::string &directory, int32_t generation, const IndexPart &part);

// Removes the files of both pairs of a half and its half directory:
// key files 8/2304, posting files 8/2305, free-block lists 8/2306, 8/2307,
// 8/2331; the half directory 141.
void deleteHalfFiles(HalfFiles &half);

// Deletes a half as index deletion does: its files, its deletion list
// (8/2116) and, for the main half, the pairs' block files (8/3091) and, for
// the text part, the stop-word file (8/2113).
void deleteHalf(HalfFiles &half, bool main_half);

// Deletes one part (20 when its main half does not exist, or when only the
// supplementary half is to go and it does not exist), then removes the
// deletion directory and the index directory if they are left empty. A
// whole part goes with what an interrupted switch left of it: its ".new"
// and ".old" halves and deletion lists and its switch record entry.
void deletePart(const std::string &name, const std::string &directory, const IndexPart &part, bool supplementary_only);

// Checks the arguments and deletes the selected parts; function 4 means 7.
// Holds the index's writer lock meanwhile (154 when another writer has it)
// and its switch byte, so that readers opening the index wait for the
// removal. Returns the processed bits of the parts deleted; 20 when none
// existed.
uint8_t deleteIndex(uint8_t function, const char *idxname, const char *idxdir);

// Renames the index directory D/N to newdir/newname: 20/2312 when no part
// exists, 140/2313 when the target exists, 9/2314 when the rename fails.
// Returns the processed bits of the parts found.
uint8_t renameIndexDirectory(const std::string &name, const std::string &directory, const std::string &new_name,
                             const std::string &new_directory);

// Moves one part's halves, deletion directory and block files into another
// index (and, for the text part, its stop-word file): 9/459 when a half of
// the part already exists there, 9/1806 and 9/1807 for failed renames.
void renameIndexPart(const std::string &name, const std::string &directory, const std::string &new_name,
                     const std::string &new_directory, const IndexPart &part);

// Copies one part into another index: 29/2315, 35/2316, 35/2317 for names
// and directories that are too long, 20/2318 when the part does not exist.
void copyPart(const std::string &name, const std::string &directory, const std::string &new_name,
              const std::string &new_directory, const IndexPart &part);

// Gives the files of one existing part (both halves, deletion lists, block
// files and, for the text part, the stop-word file) second names in
// another index through hard links, copying where links fail; the old
// index stays as it is.
void linkPart(const std::string &name, const std::string &directory, const std::string &new_name,
              const std::string &new_directory, const IndexPart &part);

// Checks the arguments and copies ('C'), renames ('R') or moves ('M') an
// index. Holds the writer locks of the source and of the target name
// meanwhile (154 when another writer has one), and the source's switch byte
// while its directory is renamed or removed. Returns the processed bits of
// the parts handled.
uint8_t moveIndex(char function, const char *idxname, const char *idxdir, const char *targetname);

// Puts the files of one descriptor in the place of another's. Generations 0
// to 3: the source half directory is renamed onto the target half (whose
// files are deleted first), or copied when the rename fails; without a half
// directory the pair's block files are moved. Generations 4 and above: the
// key file and the posting file are moved.
void moveFileSet(const FileSet &from, const FileSet &to);

// Renames a half directory (9/1806) or a deletion directory (9/1807).
void renameHalfDirectory(const FileSet &from, const FileSet &to);
void renameDeletionDirectory(const FileSet &from, const FileSet &to);

}  // namespace ndx

#endif  // NDX_STORAGE_MAINTENANCE_H
