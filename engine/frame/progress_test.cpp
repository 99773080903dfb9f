/*
 * Checks the progress log by giving lineAt fixed times and capturing standard output with gtest's
 * capture helpers. With the display off, neither the output nor the record changes. Elapsed
 * seconds go to the phase that was current before each line. The report omits Merge unless merge
 * time was charged. A note prints a line break, 24 characters of local time and the text.
 */
#include "frame/progress.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using ndx::progress::TimingRecord;

TEST(ProgressLine, DisplayOffPrintsNothingAndKeepsTheRecord) {
    TimingRecord timing;
    timing.current_phase = 2;
    timing.previous_time = 100;
    const TimingRecord before = timing;
    ::testing::internal::CaptureStdout();
    ndx::progress::lineAt(timing, " Start...", 1, 'T', 'N', 500);
    ndx::progress::note("note", 'N');
    ndx::progress::timingReport(timing, 'N');
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(std::memcmp(&timing, &before, sizeof timing), 0);
}

TEST(ProgressLine, ChargesElapsedSecondsToThePhaseThatWasCurrent) {
    TimingRecord timing;
    ::testing::internal::CaptureStdout();
    // Nothing is charged yet because current_phase is still 0; start_time becomes 1000.
    ndx::progress::lineAt(timing, "Full Start...", 1, 'T', 'D', 1000);  // start
    ndx::progress::lineAt(timing, "- Sort", 2, ' ', 'D', 1004);         // 4 s other
    ndx::progress::lineAt(timing, " . ", 3, ' ', 'D', 1010);            // 6 s first sort
    ndx::progress::lineAt(timing, "- Writing - ", 4, ' ', 'D', 1013);   // 3 s second sort
    ndx::progress::lineAt(timing, " . ", 1, ' ', 'D', 1020);            // 7 s writing
    ndx::progress::lineAt(timing, "Full End", 1, 'T', 'D', 1021);       // 1 s other
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(timing.start_time, 1000);
    EXPECT_EQ(timing.previous_time, 1021);
    // Phase 1 collects 4 s (1000 to 1004) plus 1 s (1020 to 1021).
    EXPECT_EQ(timing.phase_seconds[0], 5);
    EXPECT_EQ(timing.phase_seconds[1], 6);
    EXPECT_EQ(timing.phase_seconds[2], 3);
    EXPECT_EQ(timing.phase_seconds[3], 7);
    EXPECT_EQ(timing.phase_seconds[4], 0);
    EXPECT_EQ(timing.current_phase, 1);
    // Two time-stamped lines: each begins with a line break, 24 characters of
    // local time and a blank.
    ASSERT_EQ(out[0], '\n');
    // Offset 25 skips the line break and the 24 time characters; the blank that follows them is
    // the first character compared.
    EXPECT_EQ(out.substr(25, 14), " Full Start...");
    // Lines without a time stamp are appended with no break; the break after them comes from the
    // next time-stamped line.
    EXPECT_NE(out.find("- Sort . - Writing -  . \n"), std::string::npos);
    EXPECT_EQ(out.substr(out.size() - 9), " Full End");

    ::testing::internal::CaptureStdout();
    ndx::progress::timingReport(timing, 'D');
    // Total is previous_time 1021 minus start_time 1000, which gives 21, equal to the sum of the
    // four phases.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "\n-----------------------------------------------------------------------\n"
              "Sort1                             6 (sec)\n"
              "Sort2                             3 (sec)\n"
              "Write                             7 (sec)\n"
              "Other(including caller's time)    5 (sec)\n"
              "Total                            21 (sec)\n");
}

TEST(ProgressLine, ReportShowsMergeOnlyWhenThereWasOne) {
    TimingRecord timing;
    ::testing::internal::CaptureStdout();
    // An empty text still does the accounting: start_time becomes 50, and the next line charges 62
    // - 50 = 12 s to phase 5.
    ndx::progress::lineAt(timing, "", 5, ' ', 'D', 50);
    ndx::progress::lineAt(timing, "", 1, ' ', 'D', 62);
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::CaptureStdout();
    ndx::progress::timingReport(timing, 'D');
    const std::string report = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(report.find("Merge                            12 (sec)\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Total                            12 (sec)\n"), std::string::npos) << report;
}

TEST(ProgressNote, LineBreakTimeAndText) {
    ::testing::internal::CaptureStdout();
    ndx::progress::note("Verify start", 'D');
    const std::string out = ::testing::internal::GetCapturedStdout();
    // 1 line break, 24 characters of time, 1 blank and 12 characters of text.
    ASSERT_EQ(out.size(), 1u + 24u + 1u + 12u);
    EXPECT_EQ(out[0], '\n');
    EXPECT_EQ(out.substr(25), " Verify start");
}

}  // namespace
