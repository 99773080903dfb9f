#include "platform/pmemw/physical_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

namespace wzd::pmem {
namespace {

constexpr std::uint64_t kAreaFirst = 0xF0000;
constexpr std::uint64_t kAreaEnd = 0x100000;
constexpr std::uint64_t kAreaStep = 16;
constexpr std::size_t kServedEntryLength = 32;  // the 31-byte entry point and a zero
constexpr std::uint64_t kHighTableStandIn = 0x100000;
constexpr std::size_t kLegacyEntryLength = 31;
constexpr std::size_t kSmbios3EntryLength = 24;
constexpr std::size_t kDmiEntryLength = 15;

// The memory device (or any file whose offsets are addresses).
class DeviceMemory final : public PhysicalSource {
public:
    explicit DeviceMemory(int fd) : fd_(fd) {}
    ~DeviceMemory() override { ::close(fd_); }
    DeviceMemory(const DeviceMemory &) = delete;
    DeviceMemory &operator=(const DeviceMemory &) = delete;

    bool read(std::uint64_t address, void *destination, std::size_t count) const override {
        auto *out = static_cast<unsigned char *>(destination);
        while (count > 0) {
            const ssize_t n = ::pread(fd_, out, count, static_cast<off_t>(address));
            if (n <= 0) return false;
            out += n;
            address += static_cast<std::uint64_t>(n);
            count -= static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    int fd_;
};

std::optional<std::vector<unsigned char>> readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::uint64_t littleEndian(const std::vector<unsigned char> &bytes, std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = size; i-- > 0;) value = value << 8 | bytes[at + i];
    return value;
}

void putLittleEndian(std::vector<unsigned char> &bytes, std::size_t at, std::size_t size, std::uint64_t value) {
    for (std::size_t i = 0; i < size; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// Sets byte `at` so that bytes `first`..`first + count - 1` sum to 0.
void fixChecksum(std::vector<unsigned char> &bytes, std::size_t at, std::size_t first, std::size_t count) {
    bytes[at] = 0;
    unsigned sum = 0;
    for (std::size_t i = first; i < first + count; ++i) sum += bytes[i];
    bytes[at] = static_cast<unsigned char>(0x100 - (sum & 0xFF));
}

bool startsWith(const std::vector<unsigned char> &bytes, const char *anchor) {
    const std::size_t n = std::strlen(anchor);
    return bytes.size() >= n && std::memcmp(bytes.data(), anchor, n) == 0;
}

// The 32-bit entry point that describes the table of an SMBIOS 3 entry point.
std::vector<unsigned char> legacyEntryFor(const std::vector<unsigned char> &smbios3, std::size_t tableLength,
                                          std::uint64_t tableAddress) {
    std::vector<unsigned char> entry(kLegacyEntryLength, 0);
    std::memcpy(entry.data(), "_SM_", 4);
    entry[5] = kLegacyEntryLength;
    entry[6] = smbios3[7];
    entry[7] = smbios3[8];
    std::memcpy(entry.data() + 16, "_DMI_", 5);
    putLittleEndian(entry, 22, 2, tableLength);
    putLittleEndian(entry, 24, 4, tableAddress);
    entry[30] = static_cast<unsigned char>((smbios3[7] & 0x0F) << 4 | (smbios3[8] & 0x0F));
    fixChecksum(entry, 21, 16, 15);
    fixChecksum(entry, 4, 0, kLegacyEntryLength);
    return entry;
}

// The first 16-byte boundary of the BIOS area where `length` bytes do not
// overlap the table.
std::optional<std::uint64_t> entryPlace(std::uint64_t tableAddress, std::size_t tableLength, std::size_t length) {
    for (std::uint64_t at = kAreaFirst; at + length <= kAreaEnd; at += kAreaStep)
        if (at + length <= tableAddress || at >= tableAddress + tableLength) return at;
    return std::nullopt;
}

}  // namespace

std::uint32_t searchAnchor(const PhysicalSource &source, const char *anchor, std::uint32_t first,
                           std::uint32_t last, std::uint32_t step) {
    const std::size_t length = std::strlen(anchor);
    if (step == 0 || length == 0) return 0;
    std::vector<unsigned char> candidate(length);
    std::uint64_t address = (std::uint64_t{first} + step - 1) / step * step;
    for (; address <= last; address += step)
        if (source.read(address, candidate.data(), length) && std::memcmp(candidate.data(), anchor, length) == 0)
            return static_cast<std::uint32_t>(address);
    return 0;
}

void MemoryRegions::add(std::uint64_t base, std::vector<unsigned char> bytes) {
    regions_.push_back({base, std::move(bytes)});
}

bool MemoryRegions::read(std::uint64_t address, void *destination, std::size_t count) const {
    for (const Region &region : regions_) {
        if (address < region.base || address - region.base > region.bytes.size() ||
            region.bytes.size() - (address - region.base) < count)
            continue;
        std::memcpy(destination, region.bytes.data() + (address - region.base), count);
        return true;
    }
    return false;
}

SourcePaths sourcePathsFromEnvironment() {
    SourcePaths paths;
    if (const char *image = std::getenv("PMEMW_IMAGE")) paths.image = image;
    if (const char *base = std::getenv("PMEMW_IMAGE_BASE")) paths.imageBase = std::strtoull(base, nullptr, 16);
    return paths;
}

std::unique_ptr<PhysicalSource> kernelTables(const std::vector<unsigned char> &entryPoint,
                                             const std::vector<unsigned char> &table) {
    std::vector<unsigned char> entry;
    std::uint64_t tableAddress = 0;
    std::size_t tableLength = 0;
    if (startsWith(entryPoint, "_SM3_") && entryPoint.size() >= kSmbios3EntryLength) {
        tableLength = std::min<std::size_t>(table.size(), 0xFFFF);
        tableAddress = littleEndian(entryPoint, 16, 8);
        if (tableAddress + tableLength > 0xFFFFFFFFu) tableAddress = kHighTableStandIn;
        entry = legacyEntryFor(entryPoint, tableLength, tableAddress);
    } else if (startsWith(entryPoint, "_SM_") && entryPoint.size() >= kLegacyEntryLength - 1) {
        entry = entryPoint;
        tableAddress = littleEndian(entryPoint, 24, 4);
        tableLength = std::min<std::size_t>(table.size(), littleEndian(entryPoint, 22, 2));
    } else if (startsWith(entryPoint, "_DMI_") && entryPoint.size() >= kDmiEntryLength) {
        entry = entryPoint;
        tableAddress = littleEndian(entryPoint, 8, 4);
        tableLength = std::min<std::size_t>(table.size(), littleEndian(entryPoint, 6, 2));
    } else {
        return nullptr;
    }
    // The search reads a whole 31-byte entry point; a shorter one reads as
    // if zeros followed it, which keeps its sum.
    entry.resize(std::max(entry.size(), kServedEntryLength), 0);
    const auto place = entryPlace(tableAddress, tableLength, entry.size());
    if (!place) return nullptr;
    auto regions = std::make_unique<MemoryRegions>();
    regions->add(*place, std::move(entry));
    regions->add(tableAddress, std::vector<unsigned char>(table.begin(), table.begin() + static_cast<long>(tableLength)));
    return regions;
}

std::unique_ptr<PhysicalSource> openPhysicalSource(const SourcePaths &paths) {
    if (!paths.image.empty()) {
        auto bytes = readFile(paths.image);
        if (!bytes) return nullptr;
        auto image = std::make_unique<MemoryRegions>();
        image->add(paths.imageBase, std::move(*bytes));
        return image;
    }
    const int fd = ::open(paths.memoryDevice.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) return std::make_unique<DeviceMemory>(fd);
    const auto entry = readFile(paths.entryPoint);
    const auto table = readFile(paths.table);
    if (!entry || !table) return nullptr;
    return kernelTables(*entry, *table);
}

}  // namespace wzd::pmem
