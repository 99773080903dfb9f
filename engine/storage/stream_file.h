// A segmented stream together with its path, whose failures raise the
// status record: the operation's return code, the calling site's error
// code, the path and the errno the stream observed. Key files, posting
// files and the file wrapper are built on it.
#ifndef NDX_STORAGE_STREAM_FILE_H
#define NDX_STORAGE_STREAM_FILE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "frame/seg_stream.h"

namespace ndx {

class StreamFile {
public:
    // Site codes of a read: read_code for a failing read; a read that ends
    // early is 19 with eof_code, or a read failure when eof_code is kShortReadFails.
    static constexpr int32_t kShortReadFails = -1;

    // Opens path with a stream mode; 3 with open_code on failure.
    StreamFile(std::string path, std::string_view mode, int32_t open_code);
    StreamFile(StreamFile &&) noexcept = default;
    StreamFile &operator=(StreamFile &&) noexcept;
    // A file dropped without close() still gets its buffer written; failures
    // there are not reported because close() was not asked for.
    ~StreamFile();

    const std::string &path() const { return path_; }
    // The logical size, buffered writes included.
    int64_t size() const { return stream_->size(); }

    // Moves to offset unless the stream is there already, so that
    // consecutive reads and writes keep the stream's buffer: 6 on failure.
    void seekTo(int64_t offset, int32_t seek_code);
    void seek(int64_t offset, SegStream::Origin origin, int32_t seek_code);
    int64_t tell(int32_t tell_code);
    void readExact(void *buffer, std::size_t n, int32_t read_code, int32_t eof_code);
    // Reads up to n bytes; fewer only at the end of the file.
    std::size_t readSome(void *buffer, std::size_t n, int32_t read_code);
    void writeExact(const void *buffer, std::size_t n, int32_t write_code);
    void flush(int32_t write_code);
    // Writes the buffer and closes: 10 with close_code on failure.
    void close(int32_t close_code);

private:
    [[noreturn]] void failWith(int32_t retcode, int32_t errcode) const;

    std::string path_;
    std::unique_ptr<SegStream> stream_;
};

}  // namespace ndx

#endif  // NDX_STORAGE_STREAM_FILE_H
