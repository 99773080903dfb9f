// The sequential posting file: the postings of every key of a pair, one
// contiguous range per key at the offset and length of its key record, in
// the chunk code of posting_codec.h. The file has no header; a range is
// only as trustworthy as the key record that names it, so every read is
// checked against the file's size before anything is allocated.
#ifndef NDX_STORAGE_POSTING_FILE_H
#define NDX_STORAGE_POSTING_FILE_H

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storage/file_set.h"
#include "storage/key_file_format.h"
#include "storage/stream_file.h"

namespace ndx {

class PostingFile {
public:
    // Reading modes look in the alternate directory first.
    static PostingFile open(FileSet &fs, std::string_view mode);
    static PostingFile openPath(const std::string &path, std::string_view mode);

    // The posting data of a key; empty for a key without postings, 19 when
    // the range runs past the end of the file.
    std::vector<uint8_t> read(const KeyRecord &key);
    // The same data read into buffer, which grows as needed and is never
    // shrunk, so that a caller reading key after key allocates rarely;
    // the view is valid until buffer changes.
    std::span<const uint8_t> readInto(const KeyRecord &key, std::vector<uint8_t> &buffer);
    // Appends one key's posting data at the end; returns its offset.
    uint64_t append(std::span<const uint8_t> data);
    int64_t size() const { return file_.size(); }
    void close();

private:
    explicit PostingFile(StreamFile file) : file_(std::move(file)) {}

    StreamFile file_;
};

}  // namespace ndx

#endif  // NDX_STORAGE_POSTING_FILE_H
