#include "logic/system_information.h"

#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/memory_image.h"
#include "testing/firmware_image.h"

namespace wzd {
namespace {

using testing::Bytes;
using testing::concat;
using testing::Firmware;
using testing::structure;
using testing::systemStructure;

struct Detection {
    bool found;
    KeyValueTable values;
    std::string log;
    std::string dump;
};

Detection detect(PhysicalMemoryLibrary *memory) {
    std::ostringstream logText, dump;
    Log log(logText);
    Detection d;
    d.found = DetectSystemInformation(memory, log, dump, d.values);
    d.log = logText.str();
    d.dump = dump.str();
    return d;
}

TEST(SystemInformation, NoLibraryFindsNothing) {
    const Detection d = detect(nullptr);
    EXPECT_FALSE(d.found);
    EXPECT_EQ(d.values.entries().size(), 3u);
    for (const auto &[key, value] : d.values.entries()) EXPECT_EQ(value, "") << key;
    EXPECT_TRUE(d.log.ends_with("BiosProcessing: Failure-Accessing Bios is not possible\n"));
}

TEST(SystemInformation, BadEntryPointIsLoggedAndTheNextOneUsed) {
    Firmware firmware;
    const Bytes table = concat({structure(0, {1, 2}, {"BIOS"}), systemStructure("Norvik", "NX-7 Tower", "S1234")});
    firmware.put(0xF8000, table);
    firmware.smbios(0xF0100, 0xF8000, table.size(), true);
    firmware.smbios(0xF0200, 0xF8000, table.size());
    MemoryImage image = firmware.image();
    const Detection d = detect(&image);
    EXPECT_TRUE(d.found);
    EXPECT_EQ(d.values.get("q15"), "Norvik");
    EXPECT_EQ(d.values.get("q16"), "NX-7 Tower");
    EXPECT_EQ(d.values.get("q17"), "S1234");
    EXPECT_NE(d.log.find("BiosProcessing: Invalid _SM_ Structure Table Header found. Checksum failure.\n"
                         "                Calculated Checksum   = 0x01\n"),
              std::string::npos)
        << d.log;
    EXPECT_NE(d.log.find("BiosProcessing: serial= S1234\n"), std::string::npos);
}

TEST(SystemInformation, OtherMakersSerialIsDropped) {
    Firmware firmware;
    const Bytes table = systemStructure("Other Corp", "Box", "X9");
    firmware.put(0xF8000, table);
    firmware.smbios(0xF0000, 0xF8000, table.size());
    MemoryImage image = firmware.image();
    const Detection d = detect(&image);
    EXPECT_TRUE(d.found);
    EXPECT_EQ(d.values.get("q15"), "Other Corp");
    EXPECT_EQ(d.values.get("q17"), "");
}

TEST(SystemInformation, SmbiosWithoutSystemStructureFallsToDmi) {
    Firmware firmware;
    const Bytes bios = structure(0, {1}, {"only BIOS"});
    firmware.put(0xF8000, bios);
    firmware.smbios(0xF0000, 0xF8000, bios.size());
    const Bytes table = concat({structure(3, {}, {}), systemStructure("Norvik", "DMI box", "D1")});
    firmware.put(0xF9000, table);
    firmware.dmi(0xF0400, 0xF9000, table.size());
    MemoryImage image = firmware.image();
    const Detection d = detect(&image);
    EXPECT_TRUE(d.found);
    EXPECT_EQ(d.values.get("q16"), "DMI box");
    EXPECT_NE(d.log.find("Searching memory for DMI Structure Table Header"), std::string::npos);
}

TEST(SystemInformation, DmiTableAloneIsFound) {
    Firmware firmware;
    const Bytes table = systemStructure("Norvik", "Legacy 486", "L0001");
    firmware.put(0xFA000, table);
    firmware.dmi(0xF0010, 0xFA000, table.size());
    MemoryImage image = firmware.image();
    const Detection d = detect(&image);
    EXPECT_TRUE(d.found);
    EXPECT_EQ(d.values.get("q15"), "Norvik");
    EXPECT_EQ(d.values.get("q16"), "Legacy 486");
    EXPECT_EQ(d.values.get("q17"), "L0001");
    EXPECT_EQ(d.log.find("Searching memory for VPD Data"), std::string::npos);
}

TEST(SystemInformation, TableBeyondTheReadableMemoryFindsNothing) {
    Firmware firmware;
    firmware.smbios(0xF0000, 0xFFFF0, 0x100);  // runs past the end of the image
    MemoryImage image = firmware.image();
    const Detection d = detect(&image);
    EXPECT_FALSE(d.found);
    EXPECT_EQ(d.values.get("q15"), "");
}

TEST(SystemInformation, VitalProductDataWithBadChecksumIsUsed) {
    Firmware firmware;
    Bytes block(48, ' ');
    block[0] = 0xAA;
    block[1] = 0x55;
    std::copy_n("VPD", 3, block.begin() + 2);
    std::copy_n("SN00042", 7, block.begin() + 22);
    std::copy_n("8641MT1", 7, block.begin() + 40);
    firmware.put(0xF0100, {0xAA, 0x55, 'X'});  // an anchor without the signature
    firmware.put(0xF0200, block);
    MemoryImage image = firmware.image();
    const Detection d = detect(&image);
    EXPECT_TRUE(d.found);
    EXPECT_EQ(d.values.get("q15"), "Norvik");
    EXPECT_EQ(d.values.get("q16"), "8641MT1");
    EXPECT_EQ(d.values.get("q17"), "SN00042");
    EXPECT_NE(d.log.find("BiosProcessing: Invalid VPD Data found. Checksum failure."), std::string::npos);
    EXPECT_NE(d.dump.find("0x000F0100\nAA55 5800"), std::string::npos) << d.dump;
    EXPECT_NE(d.dump.find("0x000F0200\nAA55 5650 4420 2020"), std::string::npos) << d.dump;
}

TEST(StructureTable, BrokenStructuresNeverReadOutside) {
    struct Case {
        const char *name;
        Bytes table;
        std::optional<std::string> manufacturer;
    };
    const Case cases[] = {
        {"string number past the set", structure(1, {9, 2, 0, 3}, {"A"}), std::nullopt},
        {"length pointing past the table", Bytes{1, 200, 0, 0, 1, 0, 0, 0}, std::nullopt},
        {"no final double NUL", Bytes{1, 8, 0, 0, 1, 0, 0, 0, 'N', 'o'}, std::nullopt},
        {"empty string", Bytes{1, 8, 0, 0, 1, 0, 0, 0, 0, 0}, std::nullopt},
        {"string number 0", structure(1, {0, 0, 0, 0}, {"A"}), std::nullopt},
        {"well formed", structure(1, {1, 0, 0, 0}, {"Maker"}), "Maker"},
    };
    for (const Case &c : cases) {
        const auto at = findStructure(c.table, 1);
        ASSERT_TRUE(at.has_value()) << c.name;
        EXPECT_EQ(structureString(c.table, *at, c.table.size() > 4 ? c.table[4] : 0), c.manufacturer) << c.name;
    }
    EXPECT_FALSE(findStructure(Bytes{0, 4, 0}, 1).has_value());
    EXPECT_FALSE(findStructure(Bytes{}, 1).has_value());
    EXPECT_EQ(findStructure(concat({structure(2, {}, {}), structure(1, {}, {})}), 1), 6u);
}

// Random tables: whatever the parser returns lies inside the table.
TEST(StructureTable, RandomTablesGiveOnlyStringsFromTheTable) {
    std::mt19937 random(1234);
    for (int round = 0; round < 3000; ++round) {
        Bytes table(random() % 64);
        for (unsigned char &b : table) b = static_cast<unsigned char>(random() % 4 == 0 ? 0 : random() % 12);
        const auto at = findStructure(table, 1);
        if (!at) continue;
        ASSERT_LT(*at + 1, table.size());
        for (unsigned number = 0; number < 6; ++number) {
            const auto text = structureString(table, *at, number);
            if (!text) continue;
            const auto found = std::search(table.begin(), table.end(), text->begin(), text->end());
            EXPECT_NE(found, table.end());
            EXPECT_FALSE(text->empty());
        }
    }
}

TEST(HexDump, SixteenBytesALineWithCharacters) {
    Bytes bytes{'A', 'B', 0x01, 0x7F, 0x80, 'z'};
    for (int i = 0; i < 12; ++i) bytes.push_back(static_cast<unsigned char>('0' + i));
    EXPECT_EQ(hexDump(bytes),
              "4142 017F 807A 3031 3233 3435 3637 3839   |AB...z0123456789|\n"
              "3A3B                                      |:;              |\n");
}

}  // namespace
}  // namespace wzd
