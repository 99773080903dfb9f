/*
 * Keeps one descriptor per SB block with its class, free-slot count and free bitmap, stored inline
 * for classes of at most 32 slots per block and in the shared byte area otherwise, plus a
 * per-class chain of blocks with a current block and search position. takeSlot and giveBlock pick
 * a block and call takeFrom to claim a slot, freeSlot gives it back, and growTo adds undescribed
 * blocks as full blocks of the largest class. encode and decode convert the whole state to and
 * from the big-endian image, with decode checking every descriptor and rebuilding the chains.
 */
#include "storage/slot_directory.h"

#include <algorithm>
#include <bit>
#include <new>

#include "frame/status.h"
#include "storage/big_endian.h"
#include "storage/storage_errcodes.h"

namespace ndx {
namespace {

constexpr uint32_t kDirectoryMarker = 2;
// Sentinel for no block and no slot; also the stored next of a chain's last block.
constexpr uint32_t kNone = 0xFFFFFFFF;
// The class of 16384-byte slots, under which blocks added by growTo are filed.
constexpr std::size_t kForeignClass = kSlotClasses - 1;

[[noreturn]] void malformed() { fail(kIntegrityLost, errcode::kSlotDirectoryMalformed); }

// Sets the top slots bits, the inline positions of slots 0 to slots-1; for 5 slots that is
// 0xF8000000.
uint32_t inlineMask(uint32_t slots) { return slots >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> slots); }

}  // namespace

std::size_t SlotDirectory::classOf(uint32_t length) {
    // lower_bound gives the first size not below length: 50 maps to 52, class 4, and 52 maps to
    // itself.
    const auto at = std::lower_bound(kSlotSizes.begin(), kSlotSizes.end(), length);
    if (at == kSlotSizes.end()) fail(kUnexpectedError, errcode::kSliceTooLong);
    return static_cast<std::size_t>(at - kSlotSizes.begin());
}

bool SlotDirectory::bit(const Descriptor &d, uint32_t slot) const {
    // Inline bitmaps put slot 0 at bit 31; area bitmaps put slot 8k at the top bit of byte k
    // counted from d.bitmap.
    if (!hasAreaBitmap(d.cls)) return (d.bitmap >> (31 - slot) & 1u) != 0;
    return (area_[d.bitmap + slot / 8] >> (7 - slot % 8) & 1u) != 0;
}

void SlotDirectory::setBit(Descriptor &d, uint32_t slot, bool free) {
    if (!hasAreaBitmap(d.cls)) {
        const uint32_t mask = 1u << (31 - slot);
        d.bitmap = free ? d.bitmap | mask : d.bitmap & ~mask;
        return;
    }
    uint8_t &byte = area_[d.bitmap + slot / 8];
    const auto mask = static_cast<uint8_t>(0x80u >> (slot % 8));
    byte = static_cast<uint8_t>(free ? byte | mask : byte & ~mask);
}

bool SlotDirectory::slotFree(uint32_t block, uint32_t slot) const { return bit(blocks_.at(block), slot); }

uint32_t SlotDirectory::slotSizeAt(uint32_t block) const {
    if (block >= blocks_.size()) fail(kIntegrityLost, errcode::kSliceOutsideDirectory);
    return kSlotSizes[blocks_[block].cls];
}

void SlotDirectory::join(uint32_t block, std::size_t cls) {
    classes_[cls].chain.push_back(block);
}

void SlotDirectory::growTo(uint32_t count) {
    // Shrinking would drop descriptors of blocks that still exist.
    if (count < blocks_.size()) fail(kUnexpectedError, errcode::kSlotDirectoryShrinks);
    try {
        while (blocks_.size() < count) {
            // A default descriptor has no free slots and the largest class, so takeSlot never
            // picks it.
            blocks_.push_back(Descriptor{});
            join(static_cast<uint32_t>(blocks_.size() - 1), kForeignClass);
        }
    } catch (const std::bad_alloc &) {
        fail(kMemoryError, errcode::kSlotDirectoryMemory);
    }
}

SlotAddress SlotDirectory::giveBlock(uint32_t block, std::size_t cls) {
    if (block >= blocks_.size()) fail(kUnexpectedError, errcode::kSliceOutsideDirectory);
    // Removes the block from the chain of its former class, such as the largest-class chain growTo
    // put it in.
    std::vector<uint32_t> &old_chain = classes_[blocks_[block].cls].chain;
    const auto at = std::find(old_chain.begin(), old_chain.end(), block);
    if (at != old_chain.end()) old_chain.erase(at);
    Descriptor d;
    d.cls = static_cast<uint8_t>(cls);
    const uint32_t slots = slotsPerBlock(cls);
    d.free_slots = slots;
    if (hasAreaBitmap(cls)) {
        // A fresh bitmap is appended at the end of the area with every slot set free; padding bits
        // past the slot count stay clear.
        d.bitmap = static_cast<uint32_t>(area_.size());
        try {
            area_.resize(area_.size() + bitmapBytes(cls), 0);
        } catch (const std::bad_alloc &) {
            fail(kMemoryError, errcode::kSlotBitmapMemory);
        }
        for (uint32_t s = 0; s < slots; ++s) setBit(d, s, true);
    } else {
        d.bitmap = inlineMask(slots);
    }
    blocks_[block] = d;
    join(block, cls);
    classes_[cls].current = block;
    // With all slots free and hint 0 the slot taken is 0, so the returned offset is 0.
    return {block, takeFrom(block) * kSlotSizes[cls]};
}

// Takes the free slot of a block: with an area bitmap the first at or
// after the hint byte, else the first before it; with an inline bitmap the
// lowest. 17/3104 when there is none.
uint32_t SlotDirectory::takeFrom(uint32_t block) {
    Descriptor &d = blocks_[block];
    const uint32_t slots = slotsPerBlock(d.cls);
    uint32_t slot = kNone;
    if (!hasAreaBitmap(d.cls)) {
        const uint32_t bits = d.bitmap & inlineMask(slots);
        if (bits != 0) slot = static_cast<uint32_t>(std::countl_zero(bits));
    } else {
        const uint32_t bytes = bitmapBytes(d.cls);
        // A hint beyond the bitmap falls back to byte 0; the scan wraps around, so bytes before
        // the hint are reached last.
        const uint32_t hint = d.hint < bytes ? d.hint : 0;
        for (uint32_t k = 0; k < bytes && slot == kNone; ++k) {
            const uint32_t byte_index = (hint + k) % bytes;
            const uint8_t byte = area_[d.bitmap + byte_index];
            if (byte == 0) continue;
            // countl_zero finds the byte's highest set bit, its lowest free slot; the candidate <
            // slots test keeps padding bits out.
            const uint32_t candidate = byte_index * 8 + static_cast<uint32_t>(std::countl_zero(byte));
            if (candidate < slots) slot = candidate;
        }
        if (slot != kNone) d.hint = static_cast<uint16_t>(slot / 8);
    }
    // Reaching here without a slot means the free count and bitmap disagree or the caller chose a
    // full block.
    if (slot == kNone || d.free_slots == 0) fail(kUnexpectedError, errcode::kNoFreeSlot);
    setBit(d, slot, false);
    --d.free_slots;
    return slot;
}

bool SlotDirectory::takeSlot(std::size_t cls, SlotAddress &out) {
    ClassState &state = classes_[cls];
    uint32_t chosen = kNone;
    // The current block is reused while it still belongs to the class and holds any free slot.
    if (state.current != kNone && blocks_[state.current].cls == cls && blocks_[state.current].free_slots > 0) {
        chosen = state.current;
    } else {
        const std::size_t n = state.chain.size();
        for (std::size_t k = 0; k < n && chosen == kNone; ++k) {
            const std::size_t i = (state.search_start + k) % n;
            // Otherwise only a block with more than half its slots free qualifies: with 78 slots,
            // at least 40. search_start keeps the found position so the next search begins there.
            if (blocks_[state.chain[i]].free_slots * 2 > slotsPerBlock(cls)) {
                chosen = state.chain[i];
                state.search_start = i;
            }
        }
    }
    if (chosen == kNone) return false;
    state.current = chosen;
    out = {chosen, takeFrom(chosen) * kSlotSizes[cls]};
    return true;
}

void SlotDirectory::freeSlot(SlotAddress at) {
    if (at.block >= blocks_.size()) fail(kIntegrityLost, errcode::kSliceOutsideDirectory);
    Descriptor &d = blocks_[at.block];
    const uint32_t size = kSlotSizes[d.cls];
    // Example: offset 156 in a block of 52-byte slots is slot 3.
    const uint32_t slot = at.offset / size;
    // A misaligned offset, a slot past the count or an already free slot means the address names
    // no taken slot.
    if (at.offset % size != 0 || slot >= slotsPerBlock(d.cls) || bit(d, slot)) {
        fail(kIntegrityLost, errcode::kSliceNotAllocated);
    }
    setBit(d, slot, true);
    ++d.free_slots;
}

std::vector<uint8_t> SlotDirectory::encode() const {
    // Zero-filled, so header bytes 16 to 127 and descriptor byte 15 stay zero.
    std::vector<uint8_t> image(kSlotDirectoryHeaderSize + kSlotDescriptorSize * blocks_.size() + area_.size(), 0);
    be::store32(&image[0], kDirectoryMarker);
    be::store32(&image[4], block_size_);
    be::store32(&image[8], static_cast<uint32_t>(blocks_.size()));
    be::store32(&image[12], static_cast<uint32_t>(area_.size()));
    // The next fields are derived from each chain's order; the last block of a chain keeps kNone.
    std::vector<uint32_t> next(blocks_.size(), kNone);
    for (const ClassState &c : classes_) {
        for (std::size_t i = 1; i < c.chain.size(); ++i) next[c.chain[i - 1]] = c.chain[i];
    }
    uint8_t *p = &image[kSlotDirectoryHeaderSize];
    for (std::size_t b = 0; b < blocks_.size(); ++b, p += kSlotDescriptorSize) {
        const Descriptor &d = blocks_[b];
        be::store32(p, d.free_slots);
        be::store32(p + 4, d.bitmap);
        be::store32(p + 8, next[b]);
        be::store16(p + 12, d.hint);
        p[14] = d.cls;
    }
    std::copy(area_.begin(), area_.end(), p);
    return image;
}

SlotDirectory SlotDirectory::decode(std::span<const uint8_t> image, uint32_t block_size) {
    if (image.size() < kSlotDirectoryHeaderSize || be::load32(&image[0]) != kDirectoryMarker) malformed();
    if (be::load32(&image[4]) != block_size) fail(kUnexpectedError, errcode::kFreeListBlockSize);
    // Read into 64 bits so the size check below cannot wrap around.
    const uint64_t n = be::load32(&image[8]);
    const uint64_t area = be::load32(&image[12]);
    if (kSlotDirectoryHeaderSize + kSlotDescriptorSize * n + area != image.size()) malformed();
    SlotDirectory dir(block_size);
    try {
        dir.blocks_.resize(n);
        // The bitmap area is the tail of the image after the descriptors.
        dir.area_.assign(image.end() - static_cast<std::ptrdiff_t>(area), image.end());
    } catch (const std::bad_alloc &) {
        fail(kMemoryError, errcode::kSlotDirectoryMemory);
    }
    const uint8_t *p = &image[kSlotDirectoryHeaderSize];
    for (uint32_t b = 0; b < n; ++b, p += kSlotDescriptorSize) {
        Descriptor &d = dir.blocks_[b];
        d = {be::load32(p), be::load32(p + 4), be::load32(p + 8), be::load16(p + 12), p[14]};
        // The stored next is only range-checked; chains are rebuilt below in ascending block
        // order.
        if (d.cls >= kSlotClasses || (d.next != kNone && d.next >= n)) malformed();
        const uint32_t slots = dir.slotsPerBlock(d.cls);
        // A class whose slot is larger than the block gives zero slots and is rejected.
        if (slots == 0 || d.free_slots > slots) malformed();
        uint32_t counted = 0;
        if (dir.hasAreaBitmap(d.cls)) {
            if (uint64_t{d.bitmap} + dir.bitmapBytes(d.cls) > area) malformed();
            for (uint32_t s = 0; s < dir.bitmapBytes(d.cls) * 8; ++s) {
                // A free bit in the padding past the last slot is malformed.
                if (dir.bit(d, s) && s >= slots) malformed();
                counted += s < slots && dir.bit(d, s) ? 1u : 0u;
            }
        } else {
            // Inline bitmaps may have free bits only in the top slots positions.
            if ((d.bitmap & ~inlineMask(slots)) != 0) malformed();
            counted = static_cast<uint32_t>(std::popcount(d.bitmap));
        }
        if (counted != d.free_slots) malformed();
        // Each class's current block and search start stay at their defaults, so the first
        // takeSlot scans from the chain start.
        dir.classes_[d.cls].chain.push_back(b);
    }
    return dir;
}

}  // namespace ndx
