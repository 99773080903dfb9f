/*
 * Handles the progress dialog's events: the Cancel button ends it as cancelled, and the poll timer
 * ends it once finished_ is set.
 */
#include "network/progress_page.h"

namespace wzd {

void ProgressPage::onInit(DialogView &view) {
    view.setTitle(title_);
    view.startTimer(kPollTimer, kPollMilliseconds);
}

void ProgressPage::onCommand(DialogView &view, int controlId) {
    if (controlId == kCancelButton) view.end(kCancelled);
}

void ProgressPage::onTimer(DialogView &view, int timerId) {
    // Ticks that come before finish() keep the dialog open.
    if (timerId != kPollTimer || !finished_) return;
    view.stopTimer(kPollTimer);
    view.end(kFinished);
}

}  // namespace wzd
