// The free-block list of a block file (the ND and LF companions ndx.xNC and
// ndx.xLC in the half directory), and its in-memory form: the free block
// numbers, ascending, without duplicates.
//
// | offset | size | field                                                      |
// |--------|------|------------------------------------------------------------|
// | 0      | 4    | 1, little-endian: the file holds a valid list              |
// | 4      | 4    | block size in bytes                                        |
// | 8      | 4    | number of blocks of the block file                         |
// | 12     | 4    | number n of free block numbers that follow                 |
// | 16     | 108  | zero                                                       |
// | 124    | 4 n  | free block numbers, ascending, no duplicates               |
//
// Integers other than the marker are big-endian. A block number at or above
// the recorded block count is free by definition.
#ifndef NDX_STORAGE_FREE_LIST_H
#define NDX_STORAGE_FREE_LIST_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ndx {

inline constexpr std::size_t kFreeListHeaderSize = 124;

class FreeList {
public:
    FreeList() = default;
    FreeList(uint32_t block_size, uint32_t block_count) : block_size_(block_size), block_count_(block_count) {}

    // Reads a list image. Fails with 17/3001 when it was written for another
    // block size, 16 when it is malformed (marker, count beyond the image,
    // numbers not ascending or not below the recorded count).
    static FreeList decode(std::span<const uint8_t> image, uint32_t block_size);
    std::vector<uint8_t> encode() const;

    uint32_t blockSize() const { return block_size_; }
    uint32_t blockCount() const { return block_count_; }
    void setBlockCount(uint32_t count) { block_count_ = count; }
    const std::vector<uint32_t> &blocks() const { return blocks_; }

    bool contains(uint32_t block) const;
    void insert(uint32_t block);
    // Adds every block of another list.
    void insertAll(const FreeList &other);
    // Removes a block (17/3004 when it is not in the list).
    void remove(uint32_t block);
    bool empty() const { return blocks_.empty(); }
    // The highest free block, taken out of the list.
    uint32_t takeHighest();
    // The free block nearest to hint (found by binary search), taken out of
    // the list; the list must not be empty.
    uint32_t takeNear(uint32_t hint);

private:
    uint32_t block_size_ = 0;
    uint32_t block_count_ = 0;
    std::vector<uint32_t> blocks_;
};

}  // namespace ndx

#endif  // NDX_STORAGE_FREE_LIST_H
