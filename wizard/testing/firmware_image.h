// Test helper: firmware memory built in a test - the 64 KiB BIOS area with
// SMBIOS or DMI entry points (checksums made right, or broken on purpose)
// and structure tables put where the test wants them.
#ifndef WZD_TESTING_FIRMWARE_IMAGE_H
#define WZD_TESTING_FIRMWARE_IMAGE_H

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/memory_image.h"

namespace wzd::testing {

using Bytes = std::vector<unsigned char>;
inline constexpr std::uint32_t kBase = 0xF0000;

// Firmware memory: the 64 KiB BIOS area with entry points and tables put
// where a test wants them.
class Firmware {
public:
    Firmware() : bytes_(0x10000, 0) {}

    void put(std::uint32_t address, const Bytes &data) {
        std::copy(data.begin(), data.end(), bytes_.begin() + (address - kBase));
    }
    // An entry point of `length` bytes with the table's length and address
    // at the given offsets, its checksum byte (the last) making the sum 0
    // unless `broken`.
    void entryPoint(std::uint32_t at, const std::string &anchor, std::size_t length, std::size_t lengthAt,
                    std::size_t addressAt, std::uint32_t tableAddress, std::size_t tableLength, bool broken) {
        Bytes entry(length, 0);
        std::copy(anchor.begin(), anchor.end(), entry.begin());
        entry[lengthAt] = static_cast<unsigned char>(tableLength);
        entry[lengthAt + 1] = static_cast<unsigned char>(tableLength >> 8);
        for (int i = 0; i < 4; ++i) entry[addressAt + i] = static_cast<unsigned char>(tableAddress >> (8 * i));
        unsigned sum = 0;
        for (unsigned char b : entry) sum += b;
        entry.back() = static_cast<unsigned char>(0x100 - (sum & 0xFF) + (broken ? 1 : 0));
        put(at, entry);
    }
    void smbios(std::uint32_t at, std::uint32_t table, std::size_t length, bool broken = false) {
        entryPoint(at, "_SM_", 31, 22, 24, table, length, broken);
    }
    void dmi(std::uint32_t at, std::uint32_t table, std::size_t length) {
        entryPoint(at, "_DMI_", 15, 6, 8, table, length, false);
    }
    MemoryImage image() const { return MemoryImage(kBase, bytes_); }
    const Bytes &bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// A structure: type, formatted length, handle, the formatted bytes, strings.
inline Bytes structure(unsigned char type, Bytes formatted, const std::vector<std::string> &strings) {
    Bytes out{type, static_cast<unsigned char>(formatted.size() + 4), 0, 0};
    for (unsigned char b : formatted) out.push_back(b);
    for (const std::string &s : strings) {
        for (char c : s) out.push_back(static_cast<unsigned char>(c));
        out.push_back(0);
    }
    if (strings.empty()) out.push_back(0);
    out.push_back(0);
    return out;
}

// A system structure naming manufacturer 1, product 2 and serial 3.
inline Bytes systemStructure(const std::string &maker, const std::string &product, const std::string &serial) {
    return structure(1, {1, 2, 0, 3}, {maker, product, serial});
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace wzd::testing

#endif  // WZD_TESTING_FIRMWARE_IMAGE_H
