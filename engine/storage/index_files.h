// File-system steps on the files of an index: creating its directories,
// copying a file in chunks, moving a file, and removing files and
// directories that may or may not be there. Files are segmented streams, so
// each step handles an ordinary file and a piece directory alike.
#ifndef NDX_STORAGE_INDEX_FILES_H
#define NDX_STORAGE_INDEX_FILES_H

#include <cstdint>
#include <string>

#include "storage/file_set.h"

namespace ndx {

inline constexpr std::size_t kCopyChunkSize = 8192;

// Creates the index directory (140/3405) and the descriptor's half
// directory (140/3401) when they are missing.
void createIndexDirectories(const FileSet &fs);

// Creates one directory; an existing one is fine unless must_be_new.
// Failure: 140 with errcode, the path and errno.
void makeDirectory(const std::string &path, int32_t errcode, bool must_be_new = false);

// Copies a stream in 8192-byte chunks into a new stream at to: open 3/228
// and 3/229, read 4/230, write 5/231, close 10/247.
void copyFile(const std::string &from, const std::string &to);

// Gives the stream at `from` a second name `to` through hard links (of each
// piece of a piece directory), or copies it where the file system has no
// links. The target must not exist.
void linkOrCopyFile(const std::string &from, const std::string &to);

// The content of a small ordinary file (a record of a few lines); empty
// when it is missing or cannot be read.
std::string readSmallFile(const std::string &path);

// Replaces a small ordinary file whole: the content goes to path + ".tmp",
// is flushed to stable storage and renamed onto path, and the directory is
// flushed, so readers, and the file after a power loss, hold the old
// content or the new one. 3, 5 or 9 with errcode on failure.
void replaceSmallFile(const std::string &path, const std::string &content, int32_t errcode);

// The directory part of a path ("." without one).
std::string parentOf(const std::string &path);

// Flushes a directory's entries to stable storage: 5/errcode on failure.
void syncDirectory(const std::string &path, int32_t errcode);

// Flushes every file and directory below path, and path itself, to stable
// storage (nothing when path is missing): 3, 4 or 5 with errcode.
void syncTree(const std::string &path, int32_t errcode);

// Removes a file or a directory with everything in it. Returns 0 or the
// errno of the failing step (a missing path is not a failure).
int removeAll(const std::string &path);

// Removes a file or piece directory when it exists (8/errcode otherwise).
void removeIfExists(const std::string &path, int32_t errcode);

enum class DirectoryRemoval {
    kMustSucceed,  // a directory that still holds something is a failure
    kIfEmpty,      // a directory that still holds something stays
};
// Removes a directory when it exists: 141/errcode on failure.
void removeDirectory(const std::string &path, int32_t errcode, DirectoryRemoval mode);

// Renames a file or directory: 9/errcode with both paths.
void renamePath(const std::string &from, const std::string &to, int32_t errcode);

// Moves one file: removes the target, renames the source onto it and, when
// the rename fails (another file system), copies and removes the source.
void moveFile(const std::string &from, const std::string &to);

}  // namespace ndx

#endif  // NDX_STORAGE_INDEX_FILES_H
