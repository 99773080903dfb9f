#include "storage/index_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "frame/file_system.h"
#include "frame/seg_stream.h"
#include "frame/status.h"
#include "storage/storage_errcodes.h"
#include "storage/stream_file.h"

namespace ndx {
namespace {

constexpr int32_t kIndexDirectoryCreate = 3405;
constexpr int32_t kHalfDirectoryCreate = 3401;
constexpr int32_t kCopyOpenSource = 228;
constexpr int32_t kCopyOpenTarget = 229;
constexpr int32_t kCopyRead = 230;
constexpr int32_t kCopyWrite = 231;
constexpr int32_t kCopyClose = 247;
constexpr mode_t kDirectoryMode = 0777;
constexpr mode_t kSmallFileMode = 0666;
constexpr std::size_t kSmallFileChunk = 512;

}  // namespace

void makeDirectory(const std::string &path, int32_t errcode, bool must_be_new) {
    if (fileSystem().mkdir(path, kDirectoryMode) == 0) return;
    const int err = errno;
    if (err == EEXIST && !must_be_new) return;
    failFile(kDirCreateError, errcode, path, err);
}

void createIndexDirectories(const FileSet &fs) {
    makeDirectory(buildPath(fs, selector::kIndexDirectory), kIndexDirectoryCreate);
    makeDirectory(buildPath(fs, selector::kHalfDirectory), kHalfDirectoryCreate);
}

void copyFile(const std::string &from, const std::string &to) {
    StreamFile source(from, "rb", kCopyOpenSource);
    StreamFile target(to, "wb", kCopyOpenTarget);
    std::vector<uint8_t> chunk(kCopyChunkSize);
    while (const std::size_t got = source.readSome(chunk.data(), chunk.size(), kCopyRead)) {
        target.writeExact(chunk.data(), got, kCopyWrite);
    }
    source.close(kCopyClose);
    target.close(kCopyClose);
}

namespace {

// Links every piece of a piece directory, or the ordinary file; false
// (with the partial target removed) when the file system refuses.
bool linkStream(const std::string &from, const std::string &to) {
    struct stat st;
    if (fileSystem().stat(from, &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) return fileSystem().link(from, to) == 0;
    if (fileSystem().mkdir(to, kDirectoryMode) != 0) return false;
    for (uint32_t piece = 0; piece < SegStream::kMaxPieces; ++piece) {
        const std::string source = SegStream::piecePath(from, piece);
        if (!pathExists(source)) return true;
        if (fileSystem().link(source, SegStream::piecePath(to, piece)) != 0) {
            SegStream::remove(to);
            return false;
        }
    }
    return true;
}

}  // namespace

void linkOrCopyFile(const std::string &from, const std::string &to) {
    if (!linkStream(from, to)) copyFile(from, to);
}

std::string readSmallFile(const std::string &path) {
    std::string content;
    const int fd = fileSystem().open(path, O_RDONLY, 0);
    if (fd < 0) return content;
    char chunk[kSmallFileChunk];
    ssize_t got;
    while ((got = fileSystem().pread(fd, chunk, sizeof chunk, static_cast<off_t>(content.size()))) > 0) {
        content.append(chunk, static_cast<std::size_t>(got));
    }
    fileSystem().close(fd);
    return content;
}

void replaceSmallFile(const std::string &path, const std::string &content, int32_t errcode) {
    const std::string temporary = path + ".tmp";
    const int fd = fileSystem().open(temporary, O_WRONLY | O_CREAT | O_TRUNC, kSmallFileMode);
    if (fd < 0) failFile(kOpenError, errcode, temporary, errno);
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t wrote = fileSystem().pwrite(fd, content.data() + done, content.size() - done, static_cast<off_t>(done));
        if (wrote <= 0) break;
        done += static_cast<std::size_t>(wrote);
    }
    const bool written = done == content.size() && fileSystem().fsync(fd) == 0;
    const int err = errno;
    if (fileSystem().close(fd) != 0 || !written) failFile(kWriteError, errcode, temporary, written ? errno : err);
    renamePath(temporary, path, errcode);
    syncDirectory(parentOf(path), errcode);
}

std::string parentOf(const std::string &path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void syncDirectory(const std::string &path, int32_t errcode) {
    if (fileSystem().syncDirectory(path) != 0) failFile(kWriteError, errcode, path, errno);
}

void syncTree(const std::string &path, int32_t errcode) {
    struct stat st;
    if (fileSystem().stat(path, &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        std::vector<std::string> names;
        if (fileSystem().listDirectory(path, names) != 0) failFile(kReadError, errcode, path, errno);
        for (const std::string &name : names) syncTree(path + "/" + name, errcode);
        syncDirectory(path, errcode);
        return;
    }
    const int fd = fileSystem().open(path, O_RDONLY, 0);
    if (fd < 0) failFile(kOpenError, errcode, path, errno);
    const bool synced = fileSystem().fsync(fd) == 0;
    const int err = errno;
    fileSystem().close(fd);
    if (!synced) failFile(kWriteError, errcode, path, err);
}

int removeAll(const std::string &path) {
    struct stat st;
    if (fileSystem().stat(path, &st) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISDIR(st.st_mode)) return fileSystem().unlink(path) == 0 ? 0 : errno;
    std::vector<std::string> names;
    if (fileSystem().listDirectory(path, names) != 0) return errno;
    for (const std::string &name : names) {
        if (const int err = removeAll(path + "/" + name); err != 0) return err;
    }
    return fileSystem().rmdir(path) == 0 ? 0 : errno;
}

void removeIfExists(const std::string &path, int32_t errcode) {
    if (!pathExists(path)) return;
    if (const int err = SegStream::remove(path); err != 0 && err != ENOENT) failFile(kDeleteError, errcode, path, err);
}

void removeDirectory(const std::string &path, int32_t errcode, DirectoryRemoval mode) {
    if (fileSystem().rmdir(path) == 0) return;
    const int err = errno;
    const bool still_full = err == ENOTEMPTY || err == EEXIST;
    if (err == ENOENT || (still_full && mode == DirectoryRemoval::kIfEmpty)) return;
    failFile(kDirRemoveError, errcode, path, err);
}

void renamePath(const std::string &from, const std::string &to, int32_t errcode) {
    if (fileSystem().rename(from, to) != 0) failRename(errcode, from, to, errno);
}

void moveFile(const std::string &from, const std::string &to) {
    removeIfExists(to, errcode::kMoveRemoveTarget);
    if (fileSystem().rename(from, to) == 0) return;
    copyFile(from, to);
    removeIfExists(from, errcode::kMoveRemoveSource);
}

}  // namespace ndx
