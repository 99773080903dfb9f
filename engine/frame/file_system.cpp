#include "frame/file_system.h"

#include <dirent.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

namespace ndx {
namespace {

class PosixFileSystem final : public FileSystem {
public:
    int open(const std::string &path, int flags, mode_t mode) override {
        return ::open(path.c_str(), flags | O_CLOEXEC, mode);
    }
    int close(int fd) override { return ::close(fd); }
    ssize_t pread(int fd, void *buffer, std::size_t n, off_t offset) override {
        return ::pread(fd, buffer, n, offset);
    }
    ssize_t pwrite(int fd, const void *buffer, std::size_t n, off_t offset) override {
        return ::pwrite(fd, buffer, n, offset);
    }
    int ftruncate(int fd, off_t length) override { return ::ftruncate(fd, length); }
    int fstat(int fd, struct stat *st) override { return ::fstat(fd, st); }
    int fsync(int fd) override { return ::fsync(fd); }
    int syncDirectory(const std::string &path) override {
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return -1;
        const int result = ::fsync(fd);
        const int err = errno;
        ::close(fd);
        errno = err;
        return result;
    }
    int stat(const std::string &path, struct stat *st) override { return ::stat(path.c_str(), st); }
    int statvfs(const std::string &path, struct statvfs *st) override { return ::statvfs(path.c_str(), st); }
    int rename(const std::string &from, const std::string &to) override {
        return ::rename(from.c_str(), to.c_str());
    }
    int exchange(const std::string &a, const std::string &b) override {
        return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
    }
    int link(const std::string &from, const std::string &to) override { return ::link(from.c_str(), to.c_str()); }
    int unlink(const std::string &path) override { return ::unlink(path.c_str()); }
    int mkdir(const std::string &path, mode_t mode) override { return ::mkdir(path.c_str(), mode); }
    int rmdir(const std::string &path) override { return ::rmdir(path.c_str()); }
    int listDirectory(const std::string &path, std::vector<std::string> &names) override {
        std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(path.c_str()), ::closedir);
        if (!dir) return -1;
        errno = 0;
        while (const dirent *e = ::readdir(dir.get())) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
        }
        return errno == 0 ? 0 : -1;
    }
    int lock(int fd, int command, struct flock *fl) override { return ::fcntl(fd, command, fl); }
};

std::atomic<FileSystem *> g_in_use{nullptr};

}  // namespace

FileSystem &posixFileSystem() {
    static PosixFileSystem posix;
    return posix;
}

FileSystem &fileSystem() {
    FileSystem *fs = g_in_use.load(std::memory_order_acquire);
    return fs != nullptr ? *fs : posixFileSystem();
}

void useFileSystem(FileSystem *fs) { g_in_use.store(fs, std::memory_order_release); }

int syncParentDirectory(const std::string &path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return fileSystem().syncDirectory(parent);
}

}  // namespace ndx
