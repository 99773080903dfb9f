/*
 * Wraps one SegStream and its path so that a failing open, seek, tell, read, write, flush or close
 * raises the status record through failFile. The record carries the operation's return code, the
 * caller's site code and the stream's errno. The stream is owned through a unique_ptr. Close
 * resets it, so the destructor and any later close do nothing.
 */
#include "storage/stream_file.h"

#include "frame/status.h"

namespace ndx {

StreamFile::StreamFile(std::string path, std::string_view mode, int32_t open_code) : path_(std::move(path)) {
    int err = 0;
    stream_ = SegStream::open(path_, mode, &err);
    if (!stream_) failFile(kOpenError, open_code, path_, err);
}

// The stream held before the move is closed first. As in the destructor, a failure there is not
// reported.
StreamFile &StreamFile::operator=(StreamFile &&other) noexcept {
    if (stream_) stream_->close();
    path_ = std::move(other.path_);
    stream_ = std::move(other.stream_);
    return *this;
}

StreamFile::~StreamFile() {
    if (stream_) stream_->close();
}

void StreamFile::failWith(int32_t retcode, int32_t errcode) const { failFile(retcode, errcode, path_, stream_->error()); }

void StreamFile::seekTo(int64_t offset, int32_t seek_code) {
    if (stream_->tell() != offset) seek(offset, SegStream::Origin::kStart, seek_code);
}

void StreamFile::seek(int64_t offset, SegStream::Origin origin, int32_t seek_code) {
    if (stream_->seek(offset, origin) != 0) failWith(kSeekError, seek_code);
}

int64_t StreamFile::tell(int32_t tell_code) {
    const int64_t pos = stream_->tell();
    if (pos < 0) failWith(kTellError, tell_code);
    return pos;
}

void StreamFile::readExact(void *buffer, std::size_t n, int32_t read_code, int32_t eof_code) {
    // A short read counts as an early end of file only when the stream reports no error. When the
    // stream does report an error, the result is kReadError whatever eof_code says.
    if (stream_->read(buffer, 1, n) == n) return;
    if (stream_->error() != 0 || eof_code == kShortReadFails) failWith(kReadError, read_code);
    failWith(kUnexpectedEof, eof_code);
}

std::size_t StreamFile::readSome(void *buffer, std::size_t n, int32_t read_code) {
    const std::size_t got = stream_->read(buffer, 1, n);
    if (stream_->error() != 0) failWith(kReadError, read_code);
    return got;
}

void StreamFile::writeExact(const void *buffer, std::size_t n, int32_t write_code) {
    if (stream_->write(buffer, 1, n) != n) failWith(kWriteError, write_code);
}

void StreamFile::flush(int32_t write_code) {
    if (stream_->flush() != 0) failWith(kWriteError, write_code);
}

void StreamFile::close(int32_t close_code) {
    if (!stream_) return;
    const int err = stream_->close();
    // The stream is dropped before the failure is raised, so a failed close is not tried again by
    // a later close or by the destructor.
    stream_.reset();
    if (err != 0) failFile(kCloseError, close_code, path_, err);
}

}  // namespace ndx
