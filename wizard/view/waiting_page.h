// A dialog that shows while work runs on another thread: its title, a
// Cancel button, and nothing to lose. The worker's finish() only sets a
// flag; a timer of the dialog sees it on the user-interface thread and ends
// the dialog with Dialog::kFinished, so a finish that comes before the
// dialog shows is not lost. Cancel, Escape and the close box end it with
// Dialog::kCancelled.
//
// `Dialog` is the interface the worker's side drives (run, finish, and the
// two results); `TemplateId` and `CancelButton` name the dialog template
// and its Cancel button.
#ifndef WZD_VIEW_WAITING_PAGE_H
#define WZD_VIEW_WAITING_PAGE_H

#include <atomic>
#include <string>
#include <utility>

#include "view/dialog_view.h"

namespace wzd {

template <class Dialog, int TemplateId, int CancelButton>
class WaitingPage final : public Page, public Dialog {
public:
    static constexpr int kTemplate = TemplateId;
    static constexpr int kCancelButton = CancelButton;
    static constexpr int kPollTimer = 1;
    static constexpr int kPollMilliseconds = 100;

    WaitingPage(WindowSystem &windows, std::string title) : windows_(windows), title_(std::move(title)) {}

    int templateId() const override { return kTemplate; }

    void onInit(DialogView &view) override {
        view.setTitle(title_);
        view.startTimer(kPollTimer, kPollMilliseconds);
    }

    void onCommand(DialogView &view, int controlId) override {
        if (controlId == kCancelButton) view.end(Dialog::kCancelled);
    }

    void onTimer(DialogView &view, int timerId) override {
        if (timerId != kPollTimer || !finished_) return;
        view.stopTimer(kPollTimer);
        view.end(Dialog::kFinished);
    }

    void onClose(DialogView &view) override { view.end(Dialog::kCancelled); }
    void onEscape(DialogView &view) override { view.end(Dialog::kCancelled); }

    int run() override { return windows_.runModal(*this); }
    void finish() override { finished_ = true; }

private:
    WindowSystem &windows_;
    std::string title_;
    std::atomic<bool> finished_{false};
};

}  // namespace wzd

#endif  // WZD_VIEW_WAITING_PAGE_H
