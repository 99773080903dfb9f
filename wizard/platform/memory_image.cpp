#include "platform/memory_image.h"

namespace wzd {

std::uint32_t MemoryImage::PMemSearch(const char *anchor, std::uint32_t first, std::uint32_t last,
                                      std::uint32_t step) {
    return pmem::searchAnchor(memory_, anchor, first, last, step);
}

int MemoryImage::PMemRead(void *destination, std::uint32_t address, std::uint32_t count) {
    return memory_.read(address, destination, count) ? 0 : 1;
}

}  // namespace wzd
