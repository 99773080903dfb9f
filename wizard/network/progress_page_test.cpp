/*
 * Checks the progress dialog against a fake window system that records each call in trace: a
 * finish() made before the dialog runs ends it with kFinished at the first poll tick, and the
 * Cancel button, Escape and the close box each end it with kCancelled.
 */
#include "network/progress_page.h"

#include <gtest/gtest.h>

#include <functional>

#include "view/fake_window_system.h"

namespace wzd {
namespace {

constexpr int kTemplate = ProgressPage::kTemplate;

TEST(ProgressPage, AFinishBeforeTheDialogShowsEndsItAtTheFirstTick) {
    FakeWindowSystem windows;
    ProgressPage page(windows, "Norvik Product Registration");
    // The tick is set up before finish() is called, yet it still ends the dialog, because onTimer
    // checks finished_ whenever a tick is handled.
    windows.timer(kTemplate, ProgressPage::kPollTimer);
    page.finish();
    EXPECT_EQ(page.run(), ProgressDialog::kFinished);
    // 1161 is kFinished, and the timer is stopped before the dialog ends, in the order onTimer
    // uses.
    EXPECT_EQ(windows.trace, (std::vector<std::string>{"open 1131", "title 1131: Norvik Product Registration",
                                                       "timer 1131 1 start 100", "timer 1131 1 stop",
                                                       "end 1131 -> 1161"}));
}

// A tick before the sending thread finished leaves the dialog open.
TEST(ProgressPage, CancelEscapeAndTheCloseBoxEndItAsCancelled) {
    const std::function<void(FakeWindowSystem &)> ways[] = {
        [](FakeWindowSystem &w) { w.command(kTemplate, ProgressPage::kCancelButton); },
        [](FakeWindowSystem &w) { w.escape(kTemplate); },
        [](FakeWindowSystem &w) { w.close(kTemplate); },
    };
    for (const auto &cancel : ways) {
        FakeWindowSystem windows;
        ProgressPage page(windows, "t");
        windows.timer(kTemplate, ProgressPage::kPollTimer);
        cancel(windows);
        EXPECT_EQ(page.run(), ProgressDialog::kCancelled);
        // 1160 is kCancelled, whichever of the three ways was used.
        EXPECT_EQ(windows.trace.back(), "end 1131 -> 1160");
    }
}

}  // namespace
}  // namespace wzd
