#include "storage/index_lock.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "frame/file_system.h"
#include "frame/status.h"
#include "storage/file_set.h"
#include "storage/storage_errcodes.h"

namespace ndx {
namespace {

constexpr off_t kWriterByte = 0;
constexpr off_t kSwitchByte = 1;
constexpr mode_t kLockFileMode = 0666;

std::string directoryOf(const std::string &directory_string) {
    return directory_string.substr(0, directory_string.find('\t'));
}

std::string indexDirectoryPath(const std::string &idxname, const std::string &directory_string) {
    const std::string dir = directoryOf(directory_string);
    return (dir == "/" ? std::string() : dir) + "/" + idxname;
}

// Sets (F_WRLCK, F_RDLCK) or clears (F_UNLCK) the lock on one byte;
// `wait` blocks until it is granted. Returns 0 or the errno.
int lockByte(int fd, off_t byte, short type, bool wait) {
    struct flock fl{};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    while (fileSystem().lock(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// Whether fd is still the file at path: a holder that removed the lock
// file (below) may have left an earlier opener with a file nobody else
// will ever open again.
bool stillNamed(int fd, const std::string &path) {
    struct stat by_fd;
    struct stat by_path;
    return fileSystem().fstat(fd, &by_fd) == 0 && fileSystem().stat(path, &by_path) == 0 && by_fd.st_dev == by_path.st_dev &&
           by_fd.st_ino == by_path.st_ino;
}

}  // namespace

std::string lockFilePath(const std::string &idxname, const std::string &directory_string) {
    return indexDirectoryPath(idxname, directory_string) + ".ndxlock";
}

WriterLock::WriterLock(const std::string &idxname, const std::string &directory)
    : path_(lockFilePath(idxname, directory)), index_directory_(indexDirectoryPath(idxname, directory)) {
    for (;;) {
        fd_ = fileSystem().open(path_, O_RDWR | O_CREAT, kLockFileMode);
        if (fd_ < 0) failFile(kOpenError, errcode::kLockFileOpen, path_, errno);
        const int err = lockByte(fd_, kWriterByte, F_WRLCK, false);
        if (err == 0 && stillNamed(fd_, path_)) return;
        fileSystem().close(fd_);
        fd_ = -1;
        if (err == EAGAIN || err == EACCES) failFile(kIndexInUse, errcode::kWriterLockBusy, index_directory_, err);
        if (err != 0) failFile(kOpenError, errcode::kLockFailed, path_, err);
    }
}

WriterLock::WriterLock(WriterLock &&other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)),
      index_directory_(std::move(other.index_directory_)) {}

WriterLock &WriterLock::operator=(WriterLock &&other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        index_directory_ = std::move(other.index_directory_);
    }
    return *this;
}

WriterLock::~WriterLock() { release(); }

// A writer that leaves no index (a first build cancelled, a refused start)
// takes the lock file away too, while it still holds the lock.
void WriterLock::release() noexcept {
    if (fd_ < 0) return;
    if (!pathExists(index_directory_)) fileSystem().unlink(path_);
    fileSystem().close(fd_);
    fd_ = -1;
}

void WriterLock::beginSwitch() {
    if (fd_ < 0) return;
    if (const int err = lockByte(fd_, kSwitchByte, F_WRLCK, true); err != 0) {
        fail(kUnexpectedError, errcode::kLockFailed);
    }
}

void WriterLock::endSwitch() noexcept {
    if (fd_ >= 0) lockByte(fd_, kSwitchByte, F_UNLCK, false);
}

ReaderLock::ReaderLock(const std::string &idxname, const std::string &directory_string) {
    const std::string path = lockFilePath(idxname, directory_string);
    fd_ = fileSystem().open(path, O_RDONLY, 0);
    if (fd_ < 0 && errno == ENOENT && pathExists(indexDirectoryPath(idxname, directory_string))) {
        fd_ = fileSystem().open(path, O_RDONLY | O_CREAT, kLockFileMode);
    }
    if (fd_ >= 0 && (lockByte(fd_, kSwitchByte, F_RDLCK, true) != 0 || !stillNamed(fd_, path))) {
        // A lock file removed meanwhile belonged to an index that is gone.
        fileSystem().close(fd_);
        fd_ = -1;
    }
}

ReaderLock::~ReaderLock() {
    if (fd_ >= 0) fileSystem().close(fd_);
}

}  // namespace ndx
