// Every operating-system file call of the thesaurus, in one place; each goes
// through the engine's file-system seam (frame/file_system.h), so a test's
// fault-injecting file system reaches the dictionary files too.
//
// Whole-file reads and writes serve the dictionary files, the definition
// file and the dump; the lock-file calls serve dict_lock.h. Failures raise
// CnetError with the caller's errcode and the path in file name 1.
#ifndef NDX_THESAURUS_OS_FILES_H
#define NDX_THESAURUS_OS_FILES_H

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ndx::cnet::os {

bool fileExists(const std::string &path);

// The whole file: 510 with open_errcode when it cannot be opened, 511 with
// read_errcode when reading fails.
std::vector<uint8_t> readWholeFile(const std::string &path, int32_t open_errcode, int32_t read_errcode);

// Creates or replaces path with bytes (exclusive: fails with 540 when the
// file exists) and flushes it to stable storage. 510 / 512 / 517 on
// failure; a partly written file is removed.
enum class Create { kReplace, kExclusive };
void writeWholeFile(const std::string &path, std::span<const uint8_t> bytes, Create create);

// Removes path; a missing file is no error. 515 on failure.
void removeFile(const std::string &path);
// Removes path, ignoring every failure (cleanup after another failure).
void removeQuietly(const std::string &path) noexcept;
// Renames from over to. 516 on failure.
void renameFile(const std::string &from, const std::string &to);
// Flushes the directory holding path to stable storage, so that renames
// into it survive a power loss. 512 on failure.
void flushDirectoryOf(const std::string &path);

// Lock files. Each returns a file descriptor, or -errno.
// Creates path holding text when it does not exist (0 when created or
// already there).
int createLockFile(const std::string &path, std::string_view text);
// Opens path and takes an open-file-description lock on the whole file
// without waiting: shared (readers) or exclusive (writers).
enum class LockKind { kShared, kExclusive };
int openLocked(const std::string &path, LockKind kind);
void closeFile(int fd) noexcept;

void sleepSeconds(unsigned seconds);

}  // namespace ndx::cnet::os

#endif  // NDX_THESAURUS_OS_FILES_H
