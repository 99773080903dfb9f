#include "logic/system_information.h"

#include <cstdio>
#include <vector>

namespace wzd {
namespace {

constexpr std::uint32_t kAreaFirst = 0xF0000;
constexpr std::uint32_t kAreaLast = 0xFFFFF;
constexpr std::uint32_t kStep = 16;
constexpr std::size_t kSpareBytes = 100;

// The fields of an entry point kind.
struct EntryPointKind {
    const char *name;  // "SMBIOS" or "DMI" in log lines
    const char *anchor;
    std::size_t length;
    std::size_t tableLengthAt;
    std::size_t tableAddressAt;
};

constexpr EntryPointKind kSmbios{"SMBIOS", "_SM_", 31, 22, 24};
constexpr EntryPointKind kDmi{"DMI", "_DMI_", 15, 6, 8};

unsigned byteSum(std::span<const unsigned char> bytes) {
    unsigned sum = 0;
    for (unsigned char b : bytes) sum += b;
    return sum & 0xFF;
}

std::uint32_t littleEndian(std::span<const unsigned char> bytes, std::size_t at, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;) value = value << 8 | bytes[at + i];
    return value;
}

void logChecksum(Log &log, unsigned sum) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%2.2X", sum);
    log.line(std::string("                Calculated Checksum   = ") + text);
}

bool loadLibrary(PhysicalMemoryLibrary *library, Log &log) {
    log.line("BiosProcessing: Preparing to load pmemw.dll");
    const bool loaded = library != nullptr && library->load();
    log.line("BiosProcessing: Attempting to load PMEM.DLL");
    bool ready = false;
    if (loaded) {
        log.line("BiosProcessing: Attempting to find PMemIsInitialized routine");
        if (library->find("PMemIsInitialized")) {
            log.line("BiosProcessing: Attempting PMemIsInitialized");
            if (library->PMemIsInitialized() != 0) {
                log.line("BiosProcessing: Attempting to find PMemOpen routine");
                if (library->find("PMemOpen")) {
                    log.line("BiosProcessing: Attempting PMemOpen");
                    if (library->PMemOpen() != 0) {
                        log.line("BiosProcessing: Attempting to find PMemSearch routine");
                        const bool search = library->find("PMemSearch");
                        log.line("BiosProcessing: Attempting to find PMemRead routine");
                        ready = search && library->find("PMemRead");
                    }
                }
            }
        }
    }
    if (!ready) log.line("BiosProcessing: Failure-Accessing Bios is not possible");
    return ready;
}

// Stores the type 1 strings of `table` into the keys; true when one was found.
bool readSystemStrings(std::span<const unsigned char> table, Log &log, KeyValueTable &systemInfo) {
    log.line("BiosProcessing: Searching for Type 1 structure");
    const auto offset = findStructure(table, 1);
    if (!offset || *offset + 7 >= table.size()) return false;
    log.line("BiosProcessing: Searching for Manufacturer, ProductName, Serial");
    struct Field {
        std::size_t at;
        const char *key;
        const char *label;
    };
    constexpr Field kFields[] = {{4, "q15", "BiosProcessing: Manufacturer= "},
                                 {5, "q16", "BiosProcessing: ProductName= "},
                                 {7, "q17", "BiosProcessing: serial= "}};
    bool found = false;
    for (const Field &field : kFields) {
        if (auto text = structureString(table, *offset, table[*offset + field.at])) {
            log.line(field.label + *text);
            systemInfo.set(field.key, *text);
            found = true;
        }
    }
    return found;
}

bool searchEntryPoint(PhysicalMemoryLibrary &memory, const EntryPointKind &kind, Log &log, KeyValueTable &systemInfo) {
    log.line(std::string("BiosProcessing: Searching memory for ") + kind.name + " Structure Table Header");
    for (std::uint32_t start = kAreaFirst;;) {
        const std::uint32_t match = memory.PMemSearch(kind.anchor, start, kAreaLast, kStep);
        if (match == 0) return false;
        log.line(std::string("BiosProcessing: Reading ") + kind.name + " Structure Table header ");
        std::vector<unsigned char> entry(kind.length);
        if (memory.PMemRead(entry.data(), match, static_cast<std::uint32_t>(entry.size())) != 0) return false;
        if (const unsigned sum = byteSum(entry); sum != 0) {
            log.line(std::string("BiosProcessing: Invalid ") + kind.anchor + " Structure Table Header found. Checksum failure.");
            logChecksum(log, sum);
            start = match + kStep;
            continue;
        }
        log.line("BiosProcessing: Attempting to copy StructTable to local memory ");
        const std::uint32_t length = littleEndian(entry, kind.tableLengthAt, 2);
        const std::uint32_t address = littleEndian(entry, kind.tableAddressAt, 4);
        std::vector<unsigned char> table(length + kSpareBytes);
        if (memory.PMemRead(table.data(), address, length) != 0) return false;
        return readSystemStrings(std::span(table).first(length), log, systemInfo);
    }
}

std::string characters(std::span<const unsigned char> bytes) {
    std::string text;
    for (unsigned char b : bytes) {
        if (b == 0) break;
        text += static_cast<char>(b);
    }
    return text;
}

bool searchVitalProductData(PhysicalMemoryLibrary &memory, Log &log, std::ostream &dump, KeyValueTable &systemInfo) {
    log.line("BiosProcessing: Searching memory for VPD Data");
    for (std::uint32_t start = kAreaFirst;;) {
        const std::uint32_t match = memory.PMemSearch("\xAA\x55", start, kAreaLast, kStep);
        if (match == 0) return false;
        log.line("BiosProcessing: Reading VPD Structure ");
        std::vector<unsigned char> block(48);
        if (memory.PMemRead(block.data(), match, 48) != 0) return false;
        char address[16];
        std::snprintf(address, sizeof address, "0x%8.8X\n", match);
        dump << address << hexDump(block) << std::flush;
        log.line("BiosProcessing: Checking Signature of VPD Structure ");
        if (block[2] != 'V' || block[3] != 'P' || block[4] != 'D') {
            start = match + kStep;
            continue;
        }
        if (const unsigned sum = byteSum(std::span(block).first(47)); sum != 0) {
            log.line("BiosProcessing: Invalid VPD Data found. Checksum failure.");
            logChecksum(log, sum);
        }
        const std::string model = characters(std::span(block).subspan(40, 7));
        const std::string serial = characters(std::span(block).subspan(22, 7));
        log.line(std::string("BiosProcessing: Manufacturer= ") + kOwnManufacturer);
        log.line("BiosProcessing: ProductName= " + model);
        log.line("BiosProcessing: serial= " + serial);
        systemInfo.set("q15", kOwnManufacturer);
        systemInfo.set("q16", model);
        systemInfo.set("q17", serial);
        return true;
    }
}

}  // namespace

std::optional<std::size_t> findStructure(std::span<const unsigned char> table, unsigned char type) {
    std::size_t offset = 0;
    while (offset + 2 <= table.size() && table[offset] != type) {
        std::size_t p = offset + table[offset + 1];
        while (p + 1 < table.size() && !(table[p] == 0 && table[p + 1] == 0)) ++p;
        offset = p + 2;
    }
    if (offset + 2 > table.size()) return std::nullopt;
    return offset;
}

std::optional<std::string> structureString(std::span<const unsigned char> table, std::size_t offset,
                                           unsigned number) {
    if (number == 0 || offset + 1 >= table.size()) return std::nullopt;
    std::size_t p = offset + table[offset + 1];
    for (unsigned skipped = 1; skipped < number; ++skipped) {
        if (p >= table.size() || table[p] == 0) return std::nullopt;
        while (p < table.size() && table[p] != 0) ++p;
        ++p;
    }
    std::size_t end = p;
    while (end < table.size() && table[end] != 0) ++end;
    if (end >= table.size() || end == p) return std::nullopt;
    return std::string(reinterpret_cast<const char *>(table.data() + p), end - p);
}

bool DetectSystemInformation(PhysicalMemoryLibrary *library, Log &log, std::ostream &dump,
                             KeyValueTable &systemInfo) {
    for (const char *key : {"q15", "q16", "q17"}) systemInfo.set(key, "");
    if (!loadLibrary(library, log)) return false;
    const bool found = searchEntryPoint(*library, kSmbios, log, systemInfo) ||
                       searchEntryPoint(*library, kDmi, log, systemInfo) ||
                       searchVitalProductData(*library, log, dump, systemInfo);
    if (found && systemInfo.get("q15") != kOwnManufacturer) systemInfo.set("q17", "");
    return found;
}

std::string hexDump(std::span<const unsigned char> bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t line = 0; line < bytes.size(); line += 16) {
        const auto row = bytes.subspan(line, std::min<std::size_t>(16, bytes.size() - line));
        for (std::size_t i = 0; i < 16; ++i) {
            if (i != 0 && i % 2 == 0) out += ' ';
            if (i < row.size()) {
                out += kHex[row[i] >> 4];
                out += kHex[row[i] & 15];
            } else {
                out += "  ";
            }
        }
        out += "   |";
        for (unsigned char b : row) out += b < 32 || b >= 127 ? '.' : static_cast<char>(b);
        out += std::string(16 - row.size(), ' ');
        out += "|\n";
    }
    return out;
}

}  // namespace wzd
