// The machine's manufacturer, model and serial number from the firmware
// tables in the system BIOS area (physical 0xF0000-0xFFFFF), read through
// the physical-memory library: the SMBIOS structure table, else the legacy
// DMI table, else the maker's vital-product-data block.
//
// SMBIOS entry point (31 bytes, summing to 0 mod 256): "_SM_" at 0, table
// length (u16 LE) at 22, table address (u32 LE) at 24. DMI entry point (15
// bytes, summing to 0): "_DMI_" at 0, length at 6, address at 8. A table is
// a run of structures: type (byte 0), formatted length (byte 1), the
// formatted part, then NUL-terminated strings ended by an extra NUL. In the
// type 1 structure the bytes at 4, 5 and 7 number the manufacturer, product
// name and serial number strings (from 1; 0 = none).
// Vital-product data (48 bytes on a 16-byte boundary): 0xAA 0x55 at 0,
// "VPD" at 2, serial number (7 characters) at 22, machine type and model
// (7 characters) at 40; its first 47 bytes sum to 0 when intact.
//
// Lengths, offsets and string numbers come from the firmware: the parser
// never reads outside the bytes it copied.
#ifndef WZD_LOGIC_SYSTEM_INFORMATION_H
#define WZD_LOGIC_SYSTEM_INFORMATION_H

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "logic/key_value_table.h"
#include "logic/log.h"
#include "platform/physical_memory.h"

namespace wzd {

// The manufacturer whose serial numbers are kept.
inline constexpr char kOwnManufacturer[] = "Norvik";

// The offset of the first structure of `type`, or nothing.
std::optional<std::size_t> findStructure(std::span<const unsigned char> table, unsigned char type);

// String `number` of the structure at `offset`; nothing for number 0, a
// string past the end of the set, an empty string or one whose NUL lies
// outside the table.
std::optional<std::string> structureString(std::span<const unsigned char> table, std::size_t offset,
                                           unsigned number);

// Fills "q15", "q16" and "q17" of `systemInfo` (empty when not found);
// returns whether anything was found. `dump` receives the hex dump of a
// vital-product-data block. `library` may be null (no library).
bool DetectSystemInformation(PhysicalMemoryLibrary *library, Log &log, std::ostream &dump,
                             KeyValueTable &systemInfo);

// 16 bytes a line: two upper-case hex digits each (a blank before every even
// position but the first), three blanks, "|", the bytes as characters ("."
// for those below 32, 127 and above), "|".
std::string hexDump(std::span<const unsigned char> bytes);

}  // namespace wzd

#endif  // WZD_LOGIC_SYSTEM_INFORMATION_H
