#include "storage/index_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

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

}  // namespace

void makeDirectory(const std::string &path, int32_t errcode, bool must_be_new) {
    if (::mkdir(path.c_str(), kDirectoryMode) == 0) return;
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
    if (::stat(from.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) return ::link(from.c_str(), to.c_str()) == 0;
    if (::mkdir(to.c_str(), kDirectoryMode) != 0) return false;
    for (uint32_t piece = 0; piece < SegStream::kMaxPieces; ++piece) {
        const std::string source = SegStream::piecePath(from, piece);
        if (!pathExists(source)) return true;
        if (::link(source.c_str(), SegStream::piecePath(to, piece).c_str()) != 0) {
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
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void replaceSmallFile(const std::string &path, const std::string &content, int32_t errcode) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
        out.close();
        if (!out) failFile(kWriteError, errcode, temporary, errno);
    }
    renamePath(temporary, path, errcode);
}

void removeIfExists(const std::string &path, int32_t errcode) {
    if (!pathExists(path)) return;
    if (const int err = SegStream::remove(path); err != 0 && err != ENOENT) failFile(kDeleteError, errcode, path, err);
}

void removeDirectory(const std::string &path, int32_t errcode, DirectoryRemoval mode) {
    if (::rmdir(path.c_str()) == 0) return;
    const int err = errno;
    const bool still_full = err == ENOTEMPTY || err == EEXIST;
    if (err == ENOENT || (still_full && mode == DirectoryRemoval::kIfEmpty)) return;
    failFile(kDirRemoveError, errcode, path, err);
}

void renamePath(const std::string &from, const std::string &to, int32_t errcode) {
    if (std::rename(from.c_str(), to.c_str()) != 0) failRename(errcode, from, to, errno);
}

void moveFile(const std::string &from, const std::string &to) {
    removeIfExists(to, errcode::kMoveRemoveTarget);
    if (std::rename(from.c_str(), to.c_str()) == 0) return;
    copyFile(from, to);
    removeIfExists(from, errcode::kMoveRemoveSource);
}

}  // namespace ndx
