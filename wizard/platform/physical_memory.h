// Access to physical memory through an outside library with four functions
// (looked up by name once the library is loaded): whether access is
// available, opening it, searching for an anchor on a step boundary, and
// copying bytes out. Addresses are 32-bit physical addresses.
#ifndef WZD_PLATFORM_PHYSICAL_MEMORY_H
#define WZD_PLATFORM_PHYSICAL_MEMORY_H

#include <cstdint>
#include <string_view>

namespace wzd {

class PhysicalMemoryLibrary {
public:
    virtual ~PhysicalMemoryLibrary() = default;

    virtual bool load() = 0;
    // Whether the loaded library has the function `name`.
    virtual bool find(std::string_view name) = 0;

    virtual int PMemIsInitialized() = 0;
    virtual int PMemOpen() = 0;
    // The address of the first occurrence of the NUL-terminated `anchor` that
    // starts on a multiple of `step` between `first` and `last`; 0 for none.
    virtual std::uint32_t PMemSearch(const char *anchor, std::uint32_t first, std::uint32_t last,
                                     std::uint32_t step) = 0;
    // 0 when `count` bytes at `address` were copied to `destination`.
    virtual int PMemRead(void *destination, std::uint32_t address, std::uint32_t count) = 0;
};

}  // namespace wzd

#endif  // WZD_PLATFORM_PHYSICAL_MEMORY_H
