// Every file access of the block store: the block files SB, ND and LF and
// their companions (free-block lists and the SB slot directory) are read
// and written only through this class, which reaches the disk through the
// file wrapper (file_wrapper.h: segmented streams, failures raise 3/4/5/6/10
// with 3351-3356 and the path).
#ifndef NDX_STORAGE_BLOCK_IO_H
#define NDX_STORAGE_BLOCK_IO_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/file_wrapper.h"

namespace ndx {

class BlockIo {
public:
    // Modes: "wb+" create, "rb+" update, "rb" read.
    BlockIo(std::string path, std::string_view mode) : file_(std::move(path), mode) {}

    void readAt(int64_t offset, void *buffer, std::size_t length);
    void writeAt(int64_t offset, const void *buffer, std::size_t length);
    // The logical size, buffered writes included.
    int64_t size() const { return file_.size(); }
    const std::string &path() const { return file_.path(); }
    void close() { file_.close(); }

    // A whole small file (a companion), and its replacement.
    static std::vector<uint8_t> readWhole(const std::string &path);
    static void writeWhole(const std::string &path, const std::vector<uint8_t> &bytes);

private:
    FileWrapper file_;
};

}  // namespace ndx

#endif  // NDX_STORAGE_BLOCK_IO_H
