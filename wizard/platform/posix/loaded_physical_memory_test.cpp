// The wizard loading the real libpmemw with dlopen, over an image file
// named in the environment, and the paths where it cannot be used.
#include "platform/posix/loaded_physical_memory.h"

#include <sstream>

#include <gtest/gtest.h>

#include "logic/system_information.h"
#include "testing/firmware_image.h"
#include "testing/scratch.h"

namespace wzd {
namespace {

struct Detection {
    bool found;
    KeyValueTable values;
    std::vector<std::string> log;
};

Detection detect(const std::string &library) {
    LoadedPhysicalMemory memory(library);
    std::ostringstream logText, dump;
    Log log(logText);
    Detection d;
    d.found = DetectSystemInformation(&memory, log, dump, d.values);
    std::istringstream lines(logText.str());
    for (std::string line; std::getline(lines, line);) d.log.push_back(line);
    return d;
}

const std::vector<std::string> kLoadLines = {
    "BiosProcessing: Preparing to load pmemw.dll",
    "BiosProcessing: Attempting to load PMEM.DLL",
    "BiosProcessing: Attempting to find PMemIsInitialized routine",
    "BiosProcessing: Attempting PMemIsInitialized",
};

TEST(LoadedPhysicalMemory, RealLibraryReadsTheImageFile) {
    testing::Scratch scratch;
    testing::Firmware firmware;
    const testing::Bytes table = testing::systemStructure("Norvik", "Image box", "IMG9");
    firmware.put(0xF8000, table);
    firmware.smbios(0xF0100, 0xF8000, table.size());
    const std::string image =
        scratch.write("bios.img", std::string(firmware.bytes().begin(), firmware.bytes().end()));
    testing::ScopedEnv base("PMEMW_IMAGE_BASE", std::nullopt);
    testing::ScopedEnv named("PMEMW_IMAGE", image);

    const Detection d = detect(WZD_PMEMW_PATH);
    EXPECT_TRUE(d.found);
    EXPECT_EQ(d.values.get("q15"), "Norvik");
    EXPECT_EQ(d.values.get("q16"), "Image box");
    EXPECT_EQ(d.values.get("q17"), "IMG9");
    std::vector<std::string> expected = kLoadLines;
    for (const char *line : {"BiosProcessing: Attempting to find PMemOpen routine", "BiosProcessing: Attempting PMemOpen",
                             "BiosProcessing: Attempting to find PMemSearch routine",
                             "BiosProcessing: Attempting to find PMemRead routine",
                             "BiosProcessing: Searching memory for SMBIOS Structure Table Header"})
        expected.push_back(line);
    ASSERT_GE(d.log.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(d.log.begin(), d.log.begin() + static_cast<long>(expected.size())), expected);
}

TEST(LoadedPhysicalMemory, LibraryWithNothingToReadIsNotInitialized) {
    testing::Scratch scratch;
    testing::ScopedEnv named("PMEMW_IMAGE", scratch.file("missing.img"));
    const Detection d = detect(WZD_PMEMW_PATH);
    EXPECT_FALSE(d.found);
    std::vector<std::string> expected = kLoadLines;
    expected.push_back("BiosProcessing: Failure-Accessing Bios is not possible");
    EXPECT_EQ(d.log, expected);
    EXPECT_EQ(d.values.get("q15"), "");
}

TEST(LoadedPhysicalMemory, MissingLibraryIsNotLoaded) {
    const Detection d = detect("libpmemw-not-installed.so");
    EXPECT_FALSE(d.found);
    EXPECT_EQ(d.log, (std::vector<std::string>{"BiosProcessing: Preparing to load pmemw.dll",
                                               "BiosProcessing: Attempting to load PMEM.DLL",
                                               "BiosProcessing: Failure-Accessing Bios is not possible"}));
}

TEST(LoadedPhysicalMemory, FunctionsNotFoundFail) {
    LoadedPhysicalMemory memory(WZD_PMEMW_PATH);
    ASSERT_TRUE(memory.load());
    EXPECT_FALSE(memory.find("PMemWrite"));
    // Nothing was looked up: every call reports failure.
    char byte;
    EXPECT_EQ(memory.PMemIsInitialized(), 0);
    EXPECT_EQ(memory.PMemSearch("_SM_", 0, 16, 16), 0u);
    EXPECT_NE(memory.PMemRead(&byte, 0, 1), 0);
}

}  // namespace
}  // namespace wzd
