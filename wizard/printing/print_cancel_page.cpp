#include "printing/print_cancel_page.h"

namespace wzd {

void PrintCancelPage::onInit(DialogView &view) {
    view.setTitle(title_);
    view.startTimer(kPollTimer, kPollMilliseconds);
}

void PrintCancelPage::onCommand(DialogView &view, int controlId) {
    if (controlId == kCancelButton) view.end(kCancelled);
}

void PrintCancelPage::onTimer(DialogView &view, int timerId) {
    if (timerId != kPollTimer || !finished_) return;
    view.stopTimer(kPollTimer);
    view.end(kFinished);
}

}  // namespace wzd
