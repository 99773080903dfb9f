#include "storage/file_wrapper.h"

#include "frame/status.h"

namespace ndx {
namespace {

constexpr int32_t kOpenSite = 3351;
constexpr int32_t kCloseSite = 3352;
constexpr int32_t kReadSite = 3353;
constexpr int32_t kWriteSite = 3354;
constexpr int32_t kSeekSite = 3355;
constexpr int32_t kTellSite = 3356;

}  // namespace

FileWrapper::FileWrapper(std::string path, std::string_view mode) : path_(std::move(path)) {
    int err = 0;
    stream_ = SegStream::open(path_, mode, &err);
    if (!stream_) failFile(kOpenError, kOpenSite, path_, err);
}

// Dropped without close(): the buffer is still written, failures are not reported.
FileWrapper::~FileWrapper() {
    if (stream_) stream_->close();
}

void FileWrapper::failWith(int32_t retcode, int32_t errcode) const {
    failFile(retcode, errcode, path_, stream_ ? stream_->error() : 0);
}

void FileWrapper::close() {
    const int err = stream_->close();
    stream_.reset();
    if (err != 0) failFile(kCloseError, kCloseSite, path_, err);
}

void FileWrapper::read(void *buffer, std::size_t length) {
    if (stream_->read(buffer, 1, length) != length) failWith(kReadError, kReadSite);
}

void FileWrapper::write(const void *buffer, std::size_t length) {
    if (stream_->write(buffer, 1, length) != length) failWith(kWriteError, kWriteSite);
}

void FileWrapper::seek(int64_t offset, SegStream::Origin origin) {
    if (stream_->seek(offset, origin) != 0) failWith(kSeekError, kSeekSite);
}

int64_t FileWrapper::tell() {
    const int64_t pos = stream_->tell();
    if (pos < 0) failWith(kTellError, kTellSite);
    return pos;
}

}  // namespace ndx
