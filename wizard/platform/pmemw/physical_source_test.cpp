// The sources of libpmemw: an image file, a memory device (a file whose
// offsets are addresses), the kernel's exported tables, and none.
#include "platform/pmemw/physical_source.h"

#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "logic/system_information.h"
#include "testing/firmware_image.h"
#include "testing/scratch.h"

namespace wzd::pmem {
namespace {

using testing::Bytes;

std::string text(const Bytes &bytes) { return std::string(bytes.begin(), bytes.end()); }

// The source seen through the wizard's interface, so that the wizard's
// search and parser run over it unchanged.
class SourceLibrary final : public PhysicalMemoryLibrary {
public:
    explicit SourceLibrary(const PhysicalSource &source) : source_(source) {}
    bool load() override { return true; }
    bool find(std::string_view) override { return true; }
    int PMemIsInitialized() override { return 1; }
    int PMemOpen() override { return 1; }
    std::uint32_t PMemSearch(const char *anchor, std::uint32_t first, std::uint32_t last,
                             std::uint32_t step) override {
        return searchAnchor(source_, anchor, first, last, step);
    }
    int PMemRead(void *destination, std::uint32_t address, std::uint32_t count) override {
        return source_.read(address, destination, count) ? 0 : 1;
    }

private:
    const PhysicalSource &source_;
};

KeyValueTable detect(const PhysicalSource &source) {
    SourceLibrary library(source);
    std::ostringstream logText, dump;
    Log log(logText);
    KeyValueTable values;
    EXPECT_TRUE(DetectSystemInformation(&library, log, dump, values)) << logText.str();
    return values;
}

class PhysicalSourceTest : public ::testing::Test {
protected:
    testing::Scratch scratch;
    SourcePaths paths{"", 0xF0000, scratch.file("mem"), scratch.file("smbios_entry_point"), scratch.file("DMI")};
};

TEST_F(PhysicalSourceTest, ImageFileStandsAtItsBase) {
    paths.image = scratch.write("image", std::string(32, '\0') + "_SM_xyz");
    paths.imageBase = 0xE0000;
    const auto source = openPhysicalSource(paths);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(searchAnchor(*source, "_SM_", 0xE0000, 0xEFFFF, 16), 0xE0020u);
    EXPECT_EQ(searchAnchor(*source, "_SM_", 0xE0021, 0xEFFFF, 16), 0u);
    char bytes[3];
    EXPECT_TRUE(source->read(0xE0024, bytes, 3));
    EXPECT_EQ(std::string(bytes, 3), "xyz");
    EXPECT_FALSE(source->read(0xE0024, bytes, 4));  // one past the end
    EXPECT_FALSE(source->read(0xDFFFF, bytes, 1));
}

TEST_F(PhysicalSourceTest, NamedImageThatIsMissingIsNoSource) {
    paths.image = scratch.file("no-such-image");
    scratch.write("mem", "device that must not be used");
    EXPECT_EQ(openPhysicalSource(paths), nullptr);
}

TEST_F(PhysicalSourceTest, MemoryDeviceOffsetsAreAddresses) {
    testing::Firmware firmware;
    const Bytes table = testing::systemStructure("Norvik", "Device box", "DV1");
    firmware.put(0xF4000, table);
    firmware.smbios(0xF0040, 0xF4000, table.size());
    std::filesystem::resize_file(scratch.write("mem", ""), 0xF0000);
    std::ofstream(paths.memoryDevice, std::ios::binary | std::ios::app) << text(firmware.bytes());

    const auto source = openPhysicalSource(paths);
    ASSERT_NE(source, nullptr);
    const KeyValueTable values = detect(*source);
    EXPECT_EQ(values.get("q16"), "Device box");
    EXPECT_EQ(values.get("q17"), "DV1");
}

TEST_F(PhysicalSourceTest, KernelTablesOfEachEntryPointKind) {
    const Bytes table = testing::concat({testing::structure(0, {1}, {"BIOS"}),
                                         testing::systemStructure("Norvik", "Kernel box", "K7")});
    Bytes smbios3(24, 0);
    std::copy_n("_SM3_", 5, smbios3.begin());
    smbios3[7] = 3;
    smbios3[8] = 2;
    smbios3[20] = 1;  // the table at 0x1_0000_0000, above 4 GiB
    Bytes smbios2(31, 0);
    std::copy_n("_SM_", 4, smbios2.begin());
    smbios2[22] = static_cast<unsigned char>(table.size());
    smbios2[26] = 0x0E;  // the table at 0xE0000
    Bytes dmi(15, 0);
    std::copy_n("_DMI_", 5, dmi.begin());
    dmi[6] = static_cast<unsigned char>(table.size());
    dmi[10] = 0x0F;  // the table at 0xF0000, where the entry point cannot go
    unsigned sum = 0;
    for (unsigned char b : smbios2) sum += b;
    smbios2[4] = static_cast<unsigned char>(0x100 - sum % 256);
    sum = 0;
    for (unsigned char b : dmi) sum += b;
    dmi[5] = static_cast<unsigned char>(0x100 - sum % 256);

    for (const Bytes &entry : {smbios3, smbios2, dmi}) {
        SCOPED_TRACE(text(Bytes(entry.begin(), entry.begin() + 5)));
        scratch.write("smbios_entry_point", text(entry));
        scratch.write("DMI", text(table));
        const auto source = openPhysicalSource(paths);  // no memory device here
        ASSERT_NE(source, nullptr);
        const KeyValueTable values = detect(*source);
        EXPECT_EQ(values.get("q15"), "Norvik");
        EXPECT_EQ(values.get("q16"), "Kernel box");
        EXPECT_EQ(values.get("q17"), "K7");
    }
}

TEST_F(PhysicalSourceTest, NothingAvailableIsNoSource) {
    EXPECT_EQ(openPhysicalSource(paths), nullptr);
    scratch.write("smbios_entry_point", "garbage that is no entry point");
    scratch.write("DMI", "");
    EXPECT_EQ(openPhysicalSource(paths), nullptr);
}

}  // namespace
}  // namespace wzd::pmem
