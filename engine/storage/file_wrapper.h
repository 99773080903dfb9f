// The file wrapper under deletion lists and block files: a segmented stream
// whose every failure raises the status record with the path and errno.
//
// | operation | return code | error code |
// |-----------|-------------|------------|
// | open      | 3           | 3351       |
// | close     | 10          | 3352       |
// | read      | 4           | 3353       |
// | write     | 5           | 3354       |
// | seek      | 6           | 3355       |
// | tell      | 7           | 3356       |
//
// A read that finds fewer bytes than asked for is a read failure (errno 0).
#ifndef NDX_STORAGE_FILE_WRAPPER_H
#define NDX_STORAGE_FILE_WRAPPER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "frame/seg_stream.h"

namespace ndx {

class FileWrapper {
public:
    // Modes as for SegStream::open.
    FileWrapper(std::string path, std::string_view mode);
    ~FileWrapper();
    FileWrapper(const FileWrapper &) = delete;
    FileWrapper &operator=(const FileWrapper &) = delete;

    void close();
    void read(void *buffer, std::size_t length);
    void write(const void *buffer, std::size_t length);
    void seek(int64_t offset, SegStream::Origin origin);
    int64_t tell();
    // The logical size of the file, buffered writes included.
    int64_t size() const { return stream_->size(); }
    const std::string &path() const { return path_; }

private:
    [[noreturn]] void failWith(int32_t retcode, int32_t errcode) const;

    std::string path_;
    std::unique_ptr<SegStream> stream_;
};

}  // namespace ndx

#endif  // NDX_STORAGE_FILE_WRAPPER_H
