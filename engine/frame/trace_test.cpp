#include "frame/trace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "frame/test_support.h"

namespace {

using ndx::testing::ScratchDir;

// 0x7F is shown as itself; only bytes below 0x20 and above 0x7F become '.'.
TEST(TraceHexDump, TwentyBytesGiveTwoLinesTheSecondPadded) {
    const char data[] = "ABCDEFGHIJKLMNOP\x01\x7F\x80z";  // 20 bytes
    const std::string dump = ndx::trace::hexDump(data, 20);
    const std::string line1 =
        "              00000000:  41424344 45464748 494A4B4C 4D4E4F50 ABCDEFGHIJKLMNOP \n";
    const std::string line2 = std::string(14, ' ') + "00000010:  017F807A" + std::string(28, ' ') +
                              ".\x7F.z" + std::string(13, ' ') + "\n";
    ASSERT_EQ(line1.size(), 79u);
    ASSERT_EQ(line2.size(), 79u);
    EXPECT_EQ(dump, line1 + line2);
}

TEST(TraceHexDump, ExactMultipleOfSixteenHasNoEmptyLine) {
    unsigned char data[32];
    for (int i = 0; i < 32; ++i) data[i] = static_cast<unsigned char>(0xF0 + (i % 16));
    const std::string dump = ndx::trace::hexDump(data, 32);
    ASSERT_EQ(dump.size(), 2u * 79u);
    EXPECT_EQ(dump.substr(79 + 14, 9), "00000010:");
    EXPECT_EQ(dump.substr(25, 8), "F0F1F2F3");
    EXPECT_EQ(dump.substr(61, 16), std::string(16, '.'));
}

TEST(TraceParamLine, ValueFormsBySize) {
    const int8_t b = -5;
    const int16_t h = 300;
    const int32_t w = -123456;
    const char rec[7] = "abcdef";
    const auto addr = [](const void *p) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "(%08lx)", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
        return std::string(buf);
    };
    const std::string indent(17, ' ');
    EXPECT_EQ(ndx::trace::paramLine("x", &b, 1), indent + " x " + addr(&b) + " =     -5\n");
    EXPECT_EQ(ndx::trace::paramLine("h", &h, 2), indent + " h " + addr(&h) + " =    300\n");
    EXPECT_EQ(ndx::trace::paramLine("(gsp)->retcode", &w, 4),
              indent + " (gsp)->retcode " + addr(&w) + " =    -123456\n");
    EXPECT_EQ(ndx::trace::paramLine("*rec", rec, 7), indent + " *rec " + addr(rec) + "\n");
    EXPECT_EQ(ndx::trace::paramLine("p", nullptr, 4), indent + " p (00000000)\n");
}

TEST(TraceSwitch, FollowsTheSwitchFileOnlyWhenRefreshed) {
    ScratchDir dir(/*enter=*/true);
    ndx::trace::refreshSwitch();
    EXPECT_EQ(ndx::trace::switchSetting(), 'N');
    EXPECT_FALSE(ndx::trace::on());

    std::ofstream(ndx::trace::kSwitchFile).put('x');
    EXPECT_FALSE(ndx::trace::on()) << "the flag changes only when re-read";
    ndx::trace::refreshSwitch();
    EXPECT_TRUE(ndx::trace::on());

    std::remove(ndx::trace::kSwitchFile);
    EXPECT_TRUE(ndx::trace::on());
    ndx::trace::refreshSwitch();
    EXPECT_FALSE(ndx::trace::on());

    // Any kind of file system entry of that name switches the trace on.
    std::filesystem::create_directory(ndx::trace::kSwitchFile);
    ndx::trace::refreshSwitch();
    EXPECT_TRUE(ndx::trace::on());
    std::filesystem::remove(ndx::trace::kSwitchFile);
    ndx::trace::refreshSwitch();
}

TEST(TraceOutput, WritesTitleParametersAndDumpsOnlyWhileOn) {
    ScratchDir dir(/*enter=*/true);
    const int32_t value = 7;
    ndx::trace::refreshSwitch();
    ::testing::internal::CaptureStderr();
    ndx::trace::title("NDXsomething start");
    ndx::trace::param("value", &value, 4);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    std::ofstream(ndx::trace::kSwitchFile).put('x');
    ndx::trace::refreshSwitch();
    ::testing::internal::CaptureStderr();
    ndx::trace::title("NDXsomething start");
    ndx::trace::param("value", &value, 4);
    ndx::trace::string("idxname", "abc");
    ndx::trace::param("", &value, 4);
    const std::string out = ::testing::internal::GetCapturedStderr();
    std::remove(ndx::trace::kSwitchFile);
    ndx::trace::refreshSwitch();

    const std::string title_start = std::string(17, ' ') + "=== NDXsomething start === ";
    ASSERT_EQ(out.compare(0, title_start.size(), title_start), 0) << out;
    // ctime text: 24 characters and a newline.
    const std::size_t title_end = out.find('\n');
    EXPECT_EQ(title_end, title_start.size() + 24);
    const std::string rest = out.substr(title_end + 1);
    const std::string expected = ndx::trace::paramLine("value", &value, 4) + ndx::trace::hexDump(&value, 4) +
                                 ndx::trace::paramLine("idxname", "abc", 3) + ndx::trace::hexDump("abc", 3);
    EXPECT_EQ(rest, expected);
}

}  // namespace
