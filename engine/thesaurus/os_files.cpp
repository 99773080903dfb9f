#include "thesaurus/os_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "frame/file_system.h"
#include "thesaurus/cnet_status.h"

namespace ndx::cnet::os {

bool fileExists(const std::string &path) {
    struct stat st;
    return fileSystem().stat(path, &st) == 0;
}

std::vector<uint8_t> readWholeFile(const std::string &path, int32_t open_errcode, int32_t read_errcode) {
    FileSystem &fs = fileSystem();
    const int fd = fs.open(path, O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) failFile(kOpenError, open_errcode, path);
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = fs.pread(fd, buffer, sizeof buffer, static_cast<off_t>(bytes.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            fs.close(fd);
            failFile(kReadError, read_errcode, path);
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    fs.close(fd);
    return bytes;
}

void writeWholeFile(const std::string &path, std::span<const uint8_t> bytes, Create create) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (create == Create::kExclusive ? O_EXCL : O_TRUNC);
    FileSystem &fs = fileSystem();
    const int fd = fs.open(path, flags, 0644);
    if (fd < 0 && errno == EEXIST) failFile(kOutputExists, errcode::kDumpOutputExists, path);
    if (fd < 0) failFile(kOpenError, errcode::kFileOpen, path);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = fs.pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fs.close(fd);
            removeQuietly(path);
            failFile(kWriteError, errcode::kFileWrite, path);
        }
        done += static_cast<std::size_t>(n);
    }
    // On stable storage before a rename can publish it.
    if (fs.fsync(fd) != 0) {
        fs.close(fd);
        removeQuietly(path);
        failFile(kWriteError, errcode::kFileWrite, path);
    }
    if (fs.close(fd) != 0) {
        removeQuietly(path);
        failFile(kCloseError, errcode::kFileClose, path);
    }
}

void removeFile(const std::string &path) {
    if (fileSystem().unlink(path) != 0 && errno != ENOENT) failFile(kDeleteError, errcode::kFileDelete, path);
}

void removeQuietly(const std::string &path) noexcept { fileSystem().unlink(path); }

void renameFile(const std::string &from, const std::string &to) {
    if (fileSystem().rename(from, to) != 0) failRename(errcode::kFileRename, from, to);
}

void flushDirectoryOf(const std::string &path) {
    if (syncParentDirectory(path) != 0) failFile(kWriteError, errcode::kFileFlushDirectory, path);
}

int createLockFile(const std::string &path, std::string_view text) {
    FileSystem &fs = fileSystem();
    const int fd = fs.open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno == EEXIST ? 0 : -errno;
    const ssize_t n = fs.pwrite(fd, text.data(), text.size(), 0);
    const int write_errno = errno;
    fs.close(fd);
    if (n != static_cast<ssize_t>(text.size())) return -(n < 0 ? write_errno : EIO);
    return 0;
}

int openLocked(const std::string &path, LockKind kind) {
    const bool shared = kind == LockKind::kShared;
    FileSystem &fs = fileSystem();
    const int fd = fs.open(path, (shared ? O_RDONLY : O_RDWR) | O_CLOEXEC, 0);
    if (fd < 0) return -errno;
    struct flock lock {};
    lock.l_type = shared ? F_RDLCK : F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fs.lock(fd, F_OFD_SETLK, &lock) != 0) {
        const int lock_errno = errno;
        fs.close(fd);
        return -lock_errno;
    }
    return fd;
}

void closeFile(int fd) noexcept {
    if (fd >= 0) fileSystem().close(fd);
}

void sleepSeconds(unsigned seconds) { ::sleep(seconds); }

}  // namespace ndx::cnet::os
