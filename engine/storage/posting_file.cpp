/*
 * Wraps one StreamFile of key postings: a read takes a key record's offset and length and returns
 * that byte range, and a write appends a range at the end and reports its offset for the caller's
 * key record.
 */
#include "storage/posting_file.h"

#include "frame/status.h"
#include "storage/storage_errcodes.h"

namespace ndx {

PostingFile PostingFile::openPath(const std::string &path, std::string_view mode) {
    return PostingFile(StreamFile(path, mode, errcode::kPostingOpen));
}

PostingFile PostingFile::open(FileSet &fs, std::string_view mode) {
    // For reading modes, fileExists is called on the posting file before its path is built and
    // opened.
    if (mode.starts_with('r')) fileExists(fs, selector::kPostingFile);
    return openPath(buildPath(fs, selector::kPostingFile), mode);
}

std::vector<uint8_t> PostingFile::read(const KeyRecord &key) {
    std::vector<uint8_t> data;
    readInto(key, data);
    return data;
}

std::span<const uint8_t> PostingFile::readInto(const KeyRecord &key, std::vector<uint8_t> &buffer) {
    if (key.posting_flags == kNoPostings || key.posting_length == 0) return {};
    const uint64_t offset = key.postingOffset();
    const auto size = static_cast<uint64_t>(file_.size());
    // The offset is compared first so that size - offset cannot wrap; for example, size 100,
    // offset 90 and length 20 fails because 20 > 10.
    if (offset > size || key.posting_length > size - offset) {
        failFile(kUnexpectedEof, errcode::kPostingRangeBeyondFile, file_.path(), 0);
    }
    try {
        if (buffer.size() < key.posting_length) buffer.resize(key.posting_length);
    } catch (const std::bad_alloc &) {
        fail(kMemoryError, errcode::kPostingMemory);
    }
    file_.seekTo(static_cast<int64_t>(offset), errcode::kPostingSeek);
    file_.readExact(buffer.data(), key.posting_length, errcode::kPostingRead, StreamFile::kShortReadFails);
    return {buffer.data(), key.posting_length};
}

uint64_t PostingFile::append(std::span<const uint8_t> data) {
    // The write starts at the current end, so the returned offset is where the new data begins.
    const int64_t offset = file_.size();
    file_.seekTo(offset, errcode::kPostingSeek);
    file_.writeExact(data.data(), data.size(), errcode::kPostingWrite);
    return static_cast<uint64_t>(offset);
}

void PostingFile::close() { file_.close(errcode::kPostingClose); }

}  // namespace ndx
