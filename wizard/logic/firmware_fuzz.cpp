// libFuzzer target over the firmware-table reader. The first byte chooses
// what the input becomes:
//   0  the whole BIOS area (0xF0000 on), searched as it is;
//   1  a structure table behind a valid SMBIOS entry point, whose length
//      field is taken from bytes 1-2 (so it may point past the memory);
//   2  the same behind a DMI entry point;
//   3  a block behind the vital-product-data anchor and signature.
// Each input is also walked as a structure table directly, in a buffer of
// exactly its size, so that the sanitizer sees any read past the end; every
// string the walk returns must lie inside the table.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <vector>

#include "logic/system_information.h"
#include "platform/memory_image.h"

namespace {

using Bytes = std::vector<unsigned char>;
constexpr std::uint32_t kArea = 0xF0000;
constexpr std::size_t kAreaSize = 0x10000;
constexpr std::uint32_t kTableAt = 0xF1000;

void put(Bytes &area, std::uint32_t address, const std::uint8_t *data, std::size_t size) {
    const std::size_t at = address - kArea;
    std::memcpy(area.data() + at, data, std::min(size, area.size() - at));
}

void entryPoint(Bytes &area, const char *anchor, std::size_t length, std::size_t lengthAt, std::size_t addressAt,
                unsigned tableLength) {
    Bytes entry(length, 0);
    std::memcpy(entry.data(), anchor, std::strlen(anchor));
    entry[lengthAt] = static_cast<unsigned char>(tableLength);
    entry[lengthAt + 1] = static_cast<unsigned char>(tableLength >> 8);
    for (int i = 0; i < 4; ++i) entry[addressAt + i] = static_cast<unsigned char>(kTableAt >> (8 * i));
    unsigned sum = 0;
    for (unsigned char b : entry) sum += b;
    entry.back() = static_cast<unsigned char>(0x100 - (sum & 0xFF));
    put(area, kArea, entry.data(), entry.size());
}

void walkTable(const std::uint8_t *data, std::size_t size) {
    const Bytes table(data, data + size);
    const auto at = wzd::findStructure(table, 1);
    if (!at) return;
    for (unsigned number = 0; number < 8; ++number) {
        const auto text = wzd::structureString(table, *at, number);
        if (!text) continue;
        const Bytes bytes(text->begin(), text->end());
        if (bytes.empty() || std::search(table.begin(), table.end(), bytes.begin(), bytes.end()) == table.end())
            __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 3) return 0;
    walkTable(data + 3, size - 3);
    Bytes area(kAreaSize, 0);
    switch (data[0] % 4) {
    case 0: put(area, kArea, data + 1, size - 1); break;
    case 1:
        entryPoint(area, "_SM_", 31, 22, 24, data[1] | data[2] << 8);
        put(area, kTableAt, data + 3, size - 3);
        break;
    case 2:
        entryPoint(area, "_DMI_", 15, 6, 8, data[1] | data[2] << 8);
        put(area, kTableAt, data + 3, size - 3);
        break;
    default: {
        const std::uint8_t signature[] = {0xAA, 0x55, 'V', 'P', 'D'};
        put(area, kTableAt, signature, sizeof signature);
        put(area, kTableAt + sizeof signature, data + 1, size - 1);
        break;
    }
    }
    wzd::MemoryImage memory(kArea, std::move(area));
    std::ostringstream logText, dump;
    wzd::Log log(logText);
    wzd::KeyValueTable values;
    wzd::DetectSystemInformation(&memory, log, dump, values);
    return 0;
}
