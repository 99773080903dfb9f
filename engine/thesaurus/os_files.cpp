#include "thesaurus/os_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "thesaurus/cnet_status.h"

namespace ndx::cnet::os {

bool fileExists(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::vector<uint8_t> readWholeFile(const std::string &path, int32_t open_errcode, int32_t read_errcode) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) failFile(kOpenError, open_errcode, path);
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            failFile(kReadError, read_errcode, path);
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return bytes;
}

void writeWholeFile(const std::string &path, std::span<const uint8_t> bytes, Create create) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (create == Create::kExclusive ? O_EXCL : O_TRUNC);
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0 && errno == EEXIST) failFile(kOutputExists, errcode::kDumpOutputExists, path);
    if (fd < 0) failFile(kOpenError, errcode::kFileOpen, path);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            removeQuietly(path);
            failFile(kWriteError, errcode::kFileWrite, path);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        removeQuietly(path);
        failFile(kCloseError, errcode::kFileClose, path);
    }
}

void removeFile(const std::string &path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) failFile(kDeleteError, errcode::kFileDelete, path);
}

void removeQuietly(const std::string &path) noexcept { ::unlink(path.c_str()); }

void renameFile(const std::string &from, const std::string &to) {
    if (::rename(from.c_str(), to.c_str()) != 0) failRename(errcode::kFileRename, from, to);
}

int createLockFile(const std::string &path, std::string_view text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno == EEXIST ? 0 : -errno;
    const ssize_t n = ::write(fd, text.data(), text.size());
    const int write_errno = errno;
    ::close(fd);
    if (n != static_cast<ssize_t>(text.size())) return -(n < 0 ? write_errno : EIO);
    return 0;
}

int openLocked(const std::string &path, LockKind kind) {
    const bool shared = kind == LockKind::kShared;
    const int fd = ::open(path.c_str(), (shared ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) return -errno;
    struct flock lock {};
    lock.l_type = shared ? F_RDLCK : F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        const int lock_errno = errno;
        ::close(fd);
        return -lock_errno;
    }
    return fd;
}

void closeFile(int fd) noexcept {
    if (fd >= 0) ::close(fd);
}

void sleepSeconds(unsigned seconds) { ::sleep(seconds); }

}  // namespace ndx::cnet::os
