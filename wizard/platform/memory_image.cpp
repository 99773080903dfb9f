#include "platform/memory_image.h"

#include <cstring>

namespace wzd {

std::uint32_t MemoryImage::PMemSearch(const char *anchor, std::uint32_t first, std::uint32_t last,
                                      std::uint32_t step) {
    const std::size_t length = std::strlen(anchor);
    if (step == 0 || length == 0) return 0;
    const std::uint64_t end = std::uint64_t{base_} + bytes_.size();
    std::uint64_t address = first % step == 0 ? first : (first / step + 1) * std::uint64_t{step};
    for (; address <= last && address + length <= end; address += step) {
        if (address < base_) continue;
        if (std::memcmp(bytes_.data() + (address - base_), anchor, length) == 0)
            return static_cast<std::uint32_t>(address);
    }
    return 0;
}

int MemoryImage::PMemRead(void *destination, std::uint32_t address, std::uint32_t count) {
    if (address < base_ || std::uint64_t{address} - base_ + count > bytes_.size()) return 1;
    std::memcpy(destination, bytes_.data() + (address - base_), count);
    return 0;
}

}  // namespace wzd
