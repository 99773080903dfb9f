// The one door of the engine to the operating system's files: every open,
// read, write, flush to stable storage, rename, removal, directory and
// lock call of the engine goes through the FileSystem in use, which is
// the POSIX implementation unless a test puts its own in place (a test
// that injects failures or stops writing at a chosen step: tests beside
// frame/fault_file_system.h).
//
// The calls keep the POSIX conventions: they return what the system call
// returns (-1 on failure) and leave the error number in errno, so that
// call sites read as before.
#ifndef NDX_FRAME_FILE_SYSTEM_H
#define NDX_FRAME_FILE_SYSTEM_H

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace ndx {

class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual int open(const std::string &path, int flags, mode_t mode) = 0;
    virtual int close(int fd) = 0;
    virtual ssize_t pread(int fd, void *buffer, std::size_t n, off_t offset) = 0;
    virtual ssize_t pwrite(int fd, const void *buffer, std::size_t n, off_t offset) = 0;
    virtual int ftruncate(int fd, off_t length) = 0;
    virtual int fstat(int fd, struct stat *st) = 0;
    // Flushes a file's data and size to stable storage.
    virtual int fsync(int fd) = 0;
    // Flushes a directory's entries (names created, renamed or removed).
    virtual int syncDirectory(const std::string &path) = 0;

    virtual int stat(const std::string &path, struct stat *st) = 0;
    virtual int statvfs(const std::string &path, struct statvfs *st) = 0;
    virtual int rename(const std::string &from, const std::string &to) = 0;
    // Exchanges two names atomically (both must exist).
    virtual int exchange(const std::string &a, const std::string &b) = 0;
    virtual int link(const std::string &from, const std::string &to) = 0;
    virtual int unlink(const std::string &path) = 0;
    virtual int mkdir(const std::string &path, mode_t mode) = 0;
    virtual int rmdir(const std::string &path) = 0;
    // The names in a directory, without "." and "..".
    virtual int listDirectory(const std::string &path, std::vector<std::string> &names) = 0;
    // fcntl record locks (F_OFD_SETLK, F_OFD_SETLKW).
    virtual int lock(int fd, int command, struct flock *fl) = 0;
};

// The file system in use.
FileSystem &fileSystem();

// Puts a file system in place (nullptr: the POSIX one again). For tests;
// the caller keeps it alive while it is in use and makes the change while
// no other thread works with files.
void useFileSystem(FileSystem *fs);

// The POSIX implementation, for file systems that pass calls on.
FileSystem &posixFileSystem();

// Flushes the directory that holds path (its parent) to stable storage.
int syncParentDirectory(const std::string &path);

}  // namespace ndx

#endif  // NDX_FRAME_FILE_SYSTEM_H
