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
#include <string>
#include <string_view>

#include "storage/stream_file.h"

namespace ndx {

class FileWrapper {
public:
    // Modes as for SegStream::open.
    FileWrapper(std::string path, std::string_view mode) : file_(std::move(path), mode, kOpenSite) {}

    void close() { file_.close(kCloseSite); }
    void read(void *buffer, std::size_t length) { file_.readExact(buffer, length, kReadSite, StreamFile::kShortReadFails); }
    void write(const void *buffer, std::size_t length) { file_.writeExact(buffer, length, kWriteSite); }
    void seek(int64_t offset, SegStream::Origin origin) { file_.seek(offset, origin, kSeekSite); }
    int64_t tell() { return file_.tell(kTellSite); }
    // The logical size of the file, buffered writes included.
    int64_t size() const { return file_.size(); }
    const std::string &path() const { return file_.path(); }

private:
    static constexpr int32_t kOpenSite = 3351;
    static constexpr int32_t kCloseSite = 3352;
    static constexpr int32_t kReadSite = 3353;
    static constexpr int32_t kWriteSite = 3354;
    static constexpr int32_t kSeekSite = 3355;
    static constexpr int32_t kTellSite = 3356;

    StreamFile file_;
};

}  // namespace ndx

#endif  // NDX_STORAGE_FILE_WRAPPER_H
