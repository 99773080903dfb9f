// Physical memory served from an image: bytes that stand at a base address.
// Searches and reads outside the image find nothing and fail.
#ifndef WZD_PLATFORM_MEMORY_IMAGE_H
#define WZD_PLATFORM_MEMORY_IMAGE_H

#include <vector>

#include "platform/physical_memory.h"
#include "platform/pmemw/physical_source.h"

namespace wzd {

class MemoryImage final : public PhysicalMemoryLibrary {
public:
    MemoryImage(std::uint32_t base, std::vector<unsigned char> bytes) { memory_.add(base, std::move(bytes)); }

    bool load() override { return true; }
    bool find(std::string_view) override { return true; }
    int PMemIsInitialized() override { return 1; }
    int PMemOpen() override { return 1; }
    std::uint32_t PMemSearch(const char *anchor, std::uint32_t first, std::uint32_t last,
                             std::uint32_t step) override;
    int PMemRead(void *destination, std::uint32_t address, std::uint32_t count) override;

private:
    pmem::MemoryRegions memory_;
};

}  // namespace wzd

#endif  // WZD_PLATFORM_MEMORY_IMAGE_H
