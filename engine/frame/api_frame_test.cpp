#include "frame/api_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <stdexcept>

#include "frame/test_support.h"

namespace {

using ndx::testing::ScratchDir;

NDXStatus garbage() {
    NDXStatus st;
    std::memset(&st, 0x5A, sizeof st);
    return st;
}

TEST(EntryFrame, SuccessClearsAGarbageStatus) {
    NDXStatus st = garbage();
    ndx::EntryFrame frame("NDXtest", &st, ndx::TraceSwitch::kKeep);
    EXPECT_TRUE(frame.run([] {}));
    const NDXStatus zero{};
    EXPECT_EQ(std::memcmp(&st, &zero, sizeof st), 0);
}

TEST(EntryFrame, FailuresReachTheStatusRecord) {
    NDXStatus st = garbage();
    EXPECT_FALSE(ndx::EntryFrame("NDXtest", &st, ndx::TraceSwitch::kKeep).run([] {
        ndx::failRename(812, "/ix/a.K", "/ix/b.K", 18);
    }));
    EXPECT_EQ(st.retcode, 9);
    EXPECT_EQ(st.errcode, 812);
    EXPECT_STREQ(st.errfname1, "/ix/a.K");
    EXPECT_STREQ(st.errfname2, "/ix/b.K");
    EXPECT_EQ(st.system_errno, 18);
    EXPECT_EQ(st.reserved[19], 0);

    st = garbage();
    ndx::EntryFrame("NDXtest", &st, ndx::TraceSwitch::kKeep).run([] { throw std::bad_alloc(); });
    EXPECT_EQ(st.retcode, 11);
    EXPECT_EQ(st.errcode, ndx::errcode::kFrameOutOfMemory);
    EXPECT_EQ(st.errfname1[0], 0);

    ndx::EntryFrame("NDXtest", &st, ndx::TraceSwitch::kKeep).run([] { throw std::runtime_error("x"); });
    EXPECT_EQ(st.retcode, 17);
}

TEST(EntryFrame, LongFileNamesAreCutToTheField) {
    NDXStatus st = garbage();
    const std::string name(400, 'n');
    ndx::EntryFrame("NDXtest", &st, ndx::TraceSwitch::kKeep).run([&] { ndx::failFile(3, 1, name, 2); });
    EXPECT_EQ(std::strlen(st.errfname1), 223u);
}

TEST(ReservedCheck, AnyNonZeroByteInARangeAndOnlyThere) {
    unsigned char rec[48] = {};
    const auto check = [&] {
        NDXStatus st{};
        ndx::EntryFrame("NDXtest", &st, ndx::TraceSwitch::kKeep).run([&] {
            ndx::checkReservedZero(rec, {{20, 39}}, 1704);
        });
        return st;
    };
    EXPECT_EQ(check().retcode, 0);
    rec[39] = 1;
    NDXStatus st = check();
    EXPECT_EQ(st.retcode, 128);
    EXPECT_EQ(st.errcode, 1704);
    rec[39] = 0;
    rec[20] = 0x80;
    EXPECT_EQ(check().retcode, 128);
    rec[20] = 0;
    rec[19] = 0xFF;
    rec[40] = 0xFF;
    EXPECT_EQ(check().retcode, 0);
    EXPECT_FALSE(ndx::reservedBytesZero(rec, {{2, 3}, {12, 19}}));
    EXPECT_TRUE(ndx::reservedBytesZero(rec, {{2, 3}, {12, 18}}));
}

// The document calls of a build use the trace flag as the opening call left
// it: removing the switch file stops the trace only at the next opening call.
TEST(EntryFrame, OnlyOpeningCallsReReadTheTraceSwitch) {
    ScratchDir dir(/*enter=*/true);
    std::ofstream(ndx::trace::kSwitchFile).put('x');
    NDXStatus st{};
    ::testing::internal::CaptureStderr();
    ndx::EntryFrame("NDXopen", &st, ndx::TraceSwitch::kRefresh).run([] {});
    std::remove(ndx::trace::kSwitchFile);
    ndx::EntryFrame("NDXcontinue", &st, ndx::TraceSwitch::kKeep).run([] {});
    ndx::EntryFrame("NDXopenAgain", &st, ndx::TraceSwitch::kRefresh).run([] {});
    ndx::EntryFrame("NDXcontinueAgain", &st, ndx::TraceSwitch::kKeep).run([] {});
    const std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("=== NDXopen start ==="), std::string::npos);
    EXPECT_NE(out.find("=== NDXopen end ==="), std::string::npos);
    EXPECT_NE(out.find("=== NDXcontinue start ==="), std::string::npos);
    EXPECT_NE(out.find("=== NDXcontinue end ==="), std::string::npos);
    EXPECT_NE(out.find(" (gsp)->retcode ("), std::string::npos);
    EXPECT_NE(out.find(" (gsp)->system_errno ("), std::string::npos);
    EXPECT_EQ(out.find("NDXopenAgain"), std::string::npos);
    EXPECT_EQ(out.find("NDXcontinueAgain"), std::string::npos);
}

TEST(EntryFrame, EndTraceIncludesTheHandleHandedOut) {
    ScratchDir dir(/*enter=*/true);
    std::ofstream(ndx::trace::kSwitchFile).put('x');
    NDXStatus st{};
    void *handle = nullptr;
    ::testing::internal::CaptureStderr();
    ndx::EntryFrame frame("NDXopen", &st, ndx::TraceSwitch::kRefresh);
    frame.tracesAtEnd("*cwpp", &handle, sizeof handle);
    frame.run([&] { handle = &st; });
    const std::string out = ::testing::internal::GetCapturedStderr();
    std::remove(ndx::trace::kSwitchFile);
    ndx::trace::refreshSwitch();
    const std::size_t end_title = out.find("=== NDXopen end ===");
    ASSERT_NE(end_title, std::string::npos);
    EXPECT_NE(out.find(" *cwpp (", end_title), std::string::npos);
}

}  // namespace
