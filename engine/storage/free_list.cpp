#include "storage/free_list.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "frame/status.h"
#include "storage/big_endian.h"
#include "storage/storage_errcodes.h"

namespace ndx {
namespace {

constexpr uint8_t kValidMarker[4] = {1, 0, 0, 0};
constexpr std::size_t kBlockSizeAt = 4;
constexpr std::size_t kBlockCountAt = 8;
constexpr std::size_t kNumberCountAt = 12;

}  // namespace

FreeList FreeList::decode(std::span<const uint8_t> image, uint32_t block_size) {
    if (image.size() < kFreeListHeaderSize || !std::equal(kValidMarker, kValidMarker + 4, image.begin())) {
        fail(kIntegrityLost, errcode::kFreeListMalformed);
    }
    if (be::load32(&image[kBlockSizeAt]) != block_size) fail(kUnexpectedError, errcode::kFreeListBlockSize);
    FreeList list(block_size, be::load32(&image[kBlockCountAt]));
    const uint32_t n = be::load32(&image[kNumberCountAt]);
    if (n > (image.size() - kFreeListHeaderSize) / 4) fail(kIntegrityLost, errcode::kFreeListMalformed);
    try {
        list.blocks_.reserve(n);
    } catch (const std::bad_alloc &) {
        fail(kMemoryError, errcode::kFreeListMemory);
    }
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t block = be::load32(&image[kFreeListHeaderSize + 4u * i]);
        const bool ascending = list.blocks_.empty() || block > list.blocks_.back();
        if (!ascending || block >= list.block_count_) fail(kIntegrityLost, errcode::kFreeListMalformed);
        list.blocks_.push_back(block);
    }
    return list;
}

std::vector<uint8_t> FreeList::encode() const {
    std::vector<uint8_t> image(kFreeListHeaderSize + 4 * blocks_.size(), 0);
    std::copy(kValidMarker, kValidMarker + 4, image.begin());
    be::store32(&image[kBlockSizeAt], block_size_);
    be::store32(&image[kBlockCountAt], block_count_);
    be::store32(&image[kNumberCountAt], static_cast<uint32_t>(blocks_.size()));
    for (std::size_t i = 0; i < blocks_.size(); ++i) be::store32(&image[kFreeListHeaderSize + 4 * i], blocks_[i]);
    return image;
}

bool FreeList::contains(uint32_t block) const { return std::binary_search(blocks_.begin(), blocks_.end(), block); }

void FreeList::insert(uint32_t block) {
    const auto at = std::lower_bound(blocks_.begin(), blocks_.end(), block);
    if (at != blocks_.end() && *at == block) return;
    try {
        blocks_.insert(at, block);
    } catch (const std::bad_alloc &) {
        fail(kMemoryError, errcode::kFreedListMemory);
    }
}

void FreeList::insertAll(const FreeList &other) {
    std::vector<uint32_t> merged;
    try {
        merged.reserve(blocks_.size() + other.blocks_.size());
    } catch (const std::bad_alloc &) {
        fail(kMemoryError, errcode::kFreedListMemory);
    }
    std::set_union(blocks_.begin(), blocks_.end(), other.blocks_.begin(), other.blocks_.end(), std::back_inserter(merged));
    blocks_ = std::move(merged);
}

void FreeList::remove(uint32_t block) {
    const auto at = std::lower_bound(blocks_.begin(), blocks_.end(), block);
    if (at == blocks_.end() || *at != block) fail(kUnexpectedError, errcode::kBlockNotInFreeList);
    blocks_.erase(at);
}

uint32_t FreeList::takeHighest() {
    const uint32_t block = blocks_.back();
    blocks_.pop_back();
    return block;
}

uint32_t FreeList::takeNear(uint32_t hint) {
    auto at = std::lower_bound(blocks_.begin(), blocks_.end(), hint);
    if (at == blocks_.end() || (at != blocks_.begin() && hint - *(at - 1) < *at - hint)) --at;
    const uint32_t block = *at;
    blocks_.erase(at);
    return block;
}

}  // namespace ndx
