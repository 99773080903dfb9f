// The slot directory of an SB file (the SB companion ndx.xSC in the half
// directory) and the slot allocation over it.
//
// Every SB block belongs to one of 31 slot classes, which divides it into
// equal slots of 8, 16, 32, 40, 52, 64, 78, 104, 130, 168, 210, 256, 312,
// 381, 489, 585, 728, 910, 1092, 1365, 1638, 2048, 2520, 3276, 4096, 4681,
// 5461, 6553, 8192, 10922 or 16384 bytes. A class whose blocks have more
// than 32 slots keeps each block's bitmap in the bitmap area (most
// significant bit of byte k = slot 8k); the others keep it in the
// descriptor (bit 31 = slot 0). A set bit marks a free slot.
//
// File (integers big-endian):
// | offset | size  | field                                                    |
// |--------|-------|----------------------------------------------------------|
// | 0      | 4     | 2: a slot directory                                      |
// | 4      | 4     | SB block size in bytes                                   |
// | 8      | 4     | number n of block descriptors                            |
// | 12     | 4     | size of the bitmap area in bytes                         |
// | 16     | 112   | zero                                                     |
// | 128    | 16 n  | block descriptors, one per SB block                      |
// | ...    |       | the bitmap area                                          |
//
// Block descriptor (16 bytes):
// | offset | size | field                                                     |
// |--------|------|-----------------------------------------------------------|
// | 0      | 4    | number of free slots                                      |
// | 4      | 4    | bitmap area offset of the block's bitmap, or the bitmap   |
// | 8      | 4    | next block of the same class, -1 for none                 |
// | 12     | 2    | search hint: bitmap byte where the last slot was taken    |
// | 14     | 1    | slot class, 0-30                                          |
// | 15     | 1    | zero                                                      |
//
// A class chain is read in ascending block order (so it starts at the
// lowest block of its class); blocks given to a class join its end. Blocks of the SB file that another half added
// are described as full blocks of the largest class.
#ifndef NDX_STORAGE_SLOT_DIRECTORY_H
#define NDX_STORAGE_SLOT_DIRECTORY_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ndx {

inline constexpr std::size_t kSlotClasses = 31;
inline constexpr std::array<uint32_t, kSlotClasses> kSlotSizes = {
    8,    16,   32,   40,   52,   64,   78,   104,  130,  168,  210,  256,  312,  381,  489,   585,
    728,  910,  1092, 1365, 1638, 2048, 2520, 3276, 4096, 4681, 5461, 6553, 8192, 10922, 16384};
inline constexpr std::size_t kSlotDirectoryHeaderSize = 128;
inline constexpr std::size_t kSlotDescriptorSize = 16;

// Where a slice lies: block, offset in the block.
struct SlotAddress {
    uint32_t block;
    uint32_t offset;
};

class SlotDirectory {
public:
    SlotDirectory() = default;
    explicit SlotDirectory(uint32_t block_size) : block_size_(block_size) {}

    // Reads a directory image: 17/3001 when written for another block size,
    // 16 when malformed (counts beyond the image, a class or count out of
    // range, a bitmap outside the area or with bits beyond the slot count,
    // a chain leaving its class).
    static SlotDirectory decode(std::span<const uint8_t> image, uint32_t block_size);
    std::vector<uint8_t> encode() const;

    // The class of a slice length: the smallest slot size at least length
    // (17/3103 above 16384).
    static std::size_t classOf(uint32_t length);
    // Whether blocks of a class keep their bitmap in the bitmap area.
    bool hasAreaBitmap(std::size_t cls) const { return slotsPerBlock(cls) > 32; }
    uint32_t slotsPerBlock(std::size_t cls) const { return block_size_ / kSlotSizes[cls]; }

    uint32_t blockCount() const { return static_cast<uint32_t>(blocks_.size()); }
    // Describes SB blocks up to count (the new ones outside every class
    // chain); 17/3114 for fewer blocks than described.
    void growTo(uint32_t count);

    // Takes a slot for a slice of length in class cls from the blocks
    // described; false when no block of the class qualifies (the caller
    // then appends a block and calls giveBlock).
    bool takeSlot(std::size_t cls, SlotAddress &out);
    // Gives a described block to a class with every slot free, then takes
    // its first slot.
    SlotAddress giveBlock(uint32_t block, std::size_t cls);
    // Marks a slice's slot free: 16 when it does not name a taken slot.
    void freeSlot(SlotAddress at);
    // The slot size of the block's class (16 outside the directory).
    uint32_t slotSizeAt(uint32_t block) const;

    // Test views.
    uint32_t freeSlots(uint32_t block) const { return blocks_.at(block).free_slots; }
    std::size_t classOfBlock(uint32_t block) const { return blocks_.at(block).cls; }
    bool slotFree(uint32_t block, uint32_t slot) const;

private:
    struct Descriptor {
        uint32_t free_slots = 0;
        uint32_t bitmap = 0;  // area offset, or the inline bitmap
        uint32_t next = 0xFFFFFFFF;
        uint16_t hint = 0;
        uint8_t cls = kSlotClasses - 1;
    };
    // The blocks of a class in chain (ascending) order, the current block
    // and the chain position where the search for a block starts.
    struct ClassState {
        std::vector<uint32_t> chain;
        uint32_t current = 0xFFFFFFFF;
        std::size_t search_start = 0;
    };

    bool bit(const Descriptor &d, uint32_t slot) const;
    void setBit(Descriptor &d, uint32_t slot, bool free);
    uint32_t takeFrom(uint32_t block);
    void join(uint32_t block, std::size_t cls);
    uint32_t bitmapBytes(std::size_t cls) const { return (slotsPerBlock(cls) + 7) / 8; }

    uint32_t block_size_ = 0;
    std::vector<Descriptor> blocks_;
    std::vector<uint8_t> area_;
    std::array<ClassState, kSlotClasses> classes_{};
};

}  // namespace ndx

#endif  // NDX_STORAGE_SLOT_DIRECTORY_H
