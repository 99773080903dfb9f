#include "network/progress_page.h"

#include <gtest/gtest.h>

#include "view/fake_window_system.h"

namespace wzd {
namespace {

constexpr int kTemplate = ProgressPage::kTemplate;

TEST(ProgressPage, AFinishBeforeTheDialogShowsEndsItAtTheFirstTick) {
    FakeWindowSystem windows;
    ProgressPage page(windows, "Norvik Product Registration");
    windows.timer(kTemplate, ProgressPage::kPollTimer);
    page.finish();
    EXPECT_EQ(page.run(), ProgressDialog::kFinished);
    EXPECT_EQ(windows.trace, (std::vector<std::string>{"open 1131", "title 1131: Norvik Product Registration",
                                                       "timer 1131 1 start 100", "timer 1131 1 stop",
                                                       "end 1131 -> 1161"}));
}

// A tick before the sending thread finished leaves the dialog open.
TEST(ProgressPage, CancelAndTheCloseBoxEndItAsCancelled) {
    for (const bool closeBox : {false, true}) {
        FakeWindowSystem windows;
        ProgressPage page(windows, "t");
        windows.timer(kTemplate, ProgressPage::kPollTimer);
        closeBox ? windows.close(kTemplate) : windows.command(kTemplate, ProgressPage::kCancelButton);
        EXPECT_EQ(page.run(), ProgressDialog::kCancelled);
        EXPECT_EQ(windows.trace.back(), "end 1131 -> 1160");
    }
}

}  // namespace
}  // namespace wzd
