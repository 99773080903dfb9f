// Where libpmemw reads "physical memory" from, in this order of choice:
//
//   1. an image file named by PMEMW_IMAGE, whose bytes stand at the address
//      PMEMW_IMAGE_BASE (hexadecimal; default 0xF0000) - for tests;
//   2. the memory device /dev/mem, when it can be opened for reading (the
//      BIOS area below 1 MiB is readable by root);
//   3. the tables the kernel exports, /sys/firmware/dmi/tables/
//      smbios_entry_point and DMI: the structure table stands at the address
//      its entry point names, the entry point itself in the BIOS area
//      (0xF0000-0xFFFFF, on a 16-byte boundary) where a search finds it.
//      A 64-bit SMBIOS 3 entry point ("_SM3_") is served as the 32-bit
//      SMBIOS 2.1 entry point that describes the same table:
//
//        offset size  field
//        0      4     "_SM_"
//        4      1     checksum of bytes 0-30
//        5      1     entry point length, 0x1F
//        6      2     SMBIOS major, minor version (from the SMBIOS 3 entry)
//        16     5     "_DMI_"
//        21     1     checksum of bytes 16-30
//        22     2     table length (LE; at most 0xFFFF bytes are served)
//        24     4     table address (LE; 0x100000 when the real one lies
//                     above 4 GiB)
//        30     1     BCD revision (major << 4 | minor)
//
// When none of them is available there is no source.
#ifndef WZD_PLATFORM_PMEMW_PHYSICAL_SOURCE_H
#define WZD_PLATFORM_PMEMW_PHYSICAL_SOURCE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wzd::pmem {

class PhysicalSource {
public:
    virtual ~PhysicalSource() = default;
    // True when all `count` bytes at `address` were copied.
    virtual bool read(std::uint64_t address, void *destination, std::size_t count) const = 0;
};

// The first address on a multiple of `step` from `first` to `last` where
// the NUL-terminated `anchor` can be read whole; 0 for none.
std::uint32_t searchAnchor(const PhysicalSource &source, const char *anchor, std::uint32_t first,
                           std::uint32_t last, std::uint32_t step);

// Blocks of bytes at addresses; everything outside them is unreadable.
class MemoryRegions final : public PhysicalSource {
public:
    void add(std::uint64_t base, std::vector<unsigned char> bytes);
    bool read(std::uint64_t address, void *destination, std::size_t count) const override;

private:
    struct Region {
        std::uint64_t base;
        std::vector<unsigned char> bytes;
    };
    std::vector<Region> regions_;
};

struct SourcePaths {
    std::string image;            // empty: no image
    std::uint64_t imageBase = 0xF0000;
    std::string memoryDevice = "/dev/mem";
    std::string entryPoint = "/sys/firmware/dmi/tables/smbios_entry_point";
    std::string table = "/sys/firmware/dmi/tables/DMI";
};

// The default paths, with the image from PMEMW_IMAGE and PMEMW_IMAGE_BASE.
SourcePaths sourcePathsFromEnvironment();

// The first source of the list above that can be opened; null for none.
// With an image named, only the image is tried.
std::unique_ptr<PhysicalSource> openPhysicalSource(const SourcePaths &paths);

// The kernel's tables as memory regions; null when they cannot be read or
// the entry point is of no known kind.
std::unique_ptr<PhysicalSource> kernelTables(const std::vector<unsigned char> &entryPoint,
                                             const std::vector<unsigned char> &table);

}  // namespace wzd::pmem

#endif  // WZD_PLATFORM_PMEMW_PHYSICAL_SOURCE_H
