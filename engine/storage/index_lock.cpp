#include "storage/index_lock.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "frame/file_system.h"
#include "frame/status.h"
#include "storage/file_set.h"
#include "storage/storage_errcodes.h"
#include "storage/switch_record.h"

namespace ndx {
namespace {

constexpr off_t kWriterByte = 0;
constexpr off_t kSwitchByte = 1;
constexpr off_t kCountOffset = 8;
constexpr std::size_t kCountSize = 8;
constexpr off_t kFirstVersionByte = 16;
// Counts beyond this are no count this file ever held (the version bytes
// must stay inside the range of a file offset).
constexpr uint64_t kMaxCount = uint64_t{1} << 62;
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

// The number of switch-overs recorded in the lock file: 0 while the file
// is shorter than the count, none when it cannot be read or is no count.
std::optional<uint64_t> readCount(int fd) {
    uint8_t bytes[kCountSize] = {};
    const ssize_t n = fileSystem().pread(fd, bytes, kCountSize, kCountOffset);
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) < kCountSize) return 0;
    uint64_t count = 0;
    for (const uint8_t b : bytes) count = count << 8 | b;
    if (count >= kMaxCount) return std::nullopt;
    return count;
}

bool writeCount(int fd, uint64_t count) {
    uint8_t bytes[kCountSize];
    for (std::size_t i = kCountSize; i-- > 0; count >>= 8) bytes[i] = static_cast<uint8_t>(count);
    return fileSystem().pwrite(fd, bytes, kCountSize, kCountOffset) == static_cast<ssize_t>(kCountSize);
}

// Whether a switch was committed and not finished; a record that cannot be
// read counts as one.
bool switchPending(const std::string &idxname, const std::string &directory) {
    try {
        return !readSwitchRecord(idxname, directory).empty();
    } catch (const CNdxException &) {
        return true;
    }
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
        if (err == 0 && stillNamed(fd_, path_)) break;
        fileSystem().close(fd_);
        fd_ = -1;
        if (err == EAGAIN || err == EACCES) failFile(kIndexInUse, errcode::kWriterLockBusy, index_directory_, err);
        if (err != 0) failFile(kOpenError, errcode::kLockFailed, path_, err);
    }
    // Readers that opened the committed version of a cut-short switch did
    // so under the count before it.
    if (!switchPending(idxname, directory)) return;
    try {
        beginSwitch();
    } catch (const CNdxException &) {
        release();
        throw;
    }
    endSwitch();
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
    try {
        countSwitchOver();
    } catch (const CNdxException &) {
        endSwitch();
        throw;
    }
}

// Not flushed: after a system crash no reader of an earlier version is left.
void WriterLock::countSwitchOver() {
    const std::optional<uint64_t> count = readCount(fd_);
    if (!count) failFile(kReadError, errcode::kSwitchCountRead, path_, errno);
    if (!writeCount(fd_, *count + 1)) failFile(kWriteError, errcode::kSwitchCountWrite, path_, errno);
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

// The lock file is there unless ReaderLock could not create it, and then
// no writer can switch anything either.
VersionHold::VersionHold(const std::string &idxname, const std::string &directory_string) {
    const std::string path = lockFilePath(idxname, directory_string);
    fd_ = fileSystem().open(path, O_RDONLY, 0);
    if (fd_ < 0) return;
    const std::optional<uint64_t> count = readCount(fd_);
    if (!count || lockByte(fd_, kFirstVersionByte + static_cast<off_t>(*count), F_RDLCK, false) != 0) {
        const int err = errno;
        release();
        failFile(kOpenError, errcode::kVersionHoldFailed, path, err);
    }
    version_ = *count;
}

VersionHold::VersionHold(VersionHold &&other) noexcept
    : fd_(std::exchange(other.fd_, -1)), version_(other.version_) {}

VersionHold &VersionHold::operator=(VersionHold &&other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        version_ = other.version_;
    }
    return *this;
}

VersionHold::~VersionHold() { release(); }

bool VersionHold::unchanged() const { return fd_ >= 0 && readCount(fd_) == version_; }

void VersionHold::release() noexcept {
    if (fd_ >= 0) fileSystem().close(fd_);
    fd_ = -1;
}

// Any lock on a version byte below the current count; when the lock file
// cannot be asked (other than being absent), the answer is yes.
bool olderVersionRead(const std::string &idxname, const std::string &directory_string) {
    const int fd = fileSystem().open(lockFilePath(idxname, directory_string), O_RDONLY, 0);
    if (fd < 0) return errno != ENOENT;
    bool older = true;
    if (const std::optional<uint64_t> count = readCount(fd)) {
        struct flock fl{};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = kFirstVersionByte;
        fl.l_len = static_cast<off_t>(*count);
        older = *count > 0 && (fileSystem().lock(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type != F_UNLCK);
    }
    fileSystem().close(fd);
    return older;
}

}  // namespace ndx
