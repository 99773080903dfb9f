#include "storage/posting_file.h"

#include "frame/status.h"
#include "storage/storage_errcodes.h"

namespace ndx {

PostingFile::PostingFile(std::string path, std::unique_ptr<SegStream> stream)
    : path_(std::move(path)), stream_(std::move(stream)) {}

// Dropped without close(): the buffer is still written, failures are not reported.
PostingFile::~PostingFile() {
    if (stream_) stream_->close();
}

PostingFile PostingFile::openPath(const std::string &path, std::string_view mode) {
    int err = 0;
    auto stream = SegStream::open(path, mode, &err);
    if (!stream) failFile(kOpenError, errcode::kPostingOpen, path, err);
    return PostingFile(path, std::move(stream));
}

PostingFile PostingFile::open(FileSet &fs, std::string_view mode) {
    return openPath(buildPath(fs, selector::kPostingFile), mode);
}

// Keeps the stream's buffer when the position is already right, so that
// consecutive ranges are read and written without a seek.
void PostingFile::seekTo(int64_t offset) {
    if (stream_->tell() == offset) return;
    if (stream_->seek(offset, SegStream::Origin::kStart) != 0) {
        failFile(kSeekError, errcode::kPostingSeek, path_, stream_->error());
    }
}

std::vector<uint8_t> PostingFile::read(const KeyRecord &key) {
    std::vector<uint8_t> data;
    if (key.posting_flags == kNoPostings || key.posting_length == 0) return data;
    const uint64_t offset = key.postingOffset();
    const auto size = static_cast<uint64_t>(stream_->size());
    if (offset > size || key.posting_length > size - offset) {
        failFile(kUnexpectedEof, errcode::kPostingRangeBeyondFile, path_, 0);
    }
    try {
        data.resize(key.posting_length);
    } catch (const std::bad_alloc &) {
        fail(kMemoryError, errcode::kPostingMemory);
    }
    seekTo(static_cast<int64_t>(offset));
    if (stream_->read(data.data(), 1, data.size()) != data.size()) {
        failFile(kReadError, errcode::kPostingRead, path_, stream_->error());
    }
    return data;
}

uint64_t PostingFile::append(std::span<const uint8_t> data) {
    const int64_t offset = stream_->size();
    seekTo(offset);
    if (stream_->write(data.data(), 1, data.size()) != data.size()) {
        failFile(kWriteError, errcode::kPostingWrite, path_, stream_->error());
    }
    return static_cast<uint64_t>(offset);
}

void PostingFile::close() {
    if (!stream_) return;
    const int err = stream_->close();
    stream_.reset();
    if (err != 0) failFile(kCloseError, errcode::kPostingClose, path_, err);
}

}  // namespace ndx
