// What finding keys in a key file opened for reading has read, kept for the
// next finds: a reader that stays open (a kept search handle) bisects the
// same upper ranges and reads the same small blocks again and again. The
// records of the single-read phase are kept by index, the blocks of the
// in-memory phase by their range. A file opened for reading does not
// change while it is open, so what is kept stays true; each kind is
// dropped as a whole when it outgrows its bound.
#ifndef NDX_STORAGE_KEY_FIND_CACHE_H
#define NDX_STORAGE_KEY_FIND_CACHE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "storage/key_file_format.h"

namespace ndx {

class KeyFindCache {
public:
    using Record = std::array<uint8_t, kKeyRecordSize>;

    static constexpr std::size_t kMaxRecords = 16384;
    static constexpr std::size_t kMaxBlockBytes = std::size_t{4} << 20;

    const Record *record(int64_t index) const {
        const auto it = records_.find(index);
        return it == records_.end() ? nullptr : &it->second;
    }
    void keepRecord(int64_t index, const uint8_t *bytes);

    // The records [lo, hi) read as one block, or nullptr.
    const std::vector<uint8_t> *block(int64_t lo, int64_t hi) const {
        const auto it = blocks_.find(lo);
        return it == blocks_.end() || it->second.hi != hi ? nullptr : &it->second.bytes;
    }
    const std::vector<uint8_t> &keepBlock(int64_t lo, int64_t hi, std::vector<uint8_t> bytes);

private:
    struct Block {
        int64_t hi;
        std::vector<uint8_t> bytes;
    };
    std::unordered_map<int64_t, Record> records_;
    std::unordered_map<int64_t, Block> blocks_;
    std::size_t block_bytes_ = 0;
};

}  // namespace ndx

#endif  // NDX_STORAGE_KEY_FIND_CACHE_H
