// The print-cancel dialog as a page of the wizard's window system: template
// 1130 ("Press cancel to stop printing." and a Cancel button 1153), shown
// while a job goes to the printer. The printing thread's finish() only sets
// a flag; a timer of the dialog sees it on the user-interface thread and
// ends the dialog, so a finish that comes before the dialog shows is not
// lost.
#ifndef WZD_PRINTING_PRINT_CANCEL_PAGE_H
#define WZD_PRINTING_PRINT_CANCEL_PAGE_H

#include <atomic>
#include <string>

#include "printing/print_registration.h"
#include "view/dialog_view.h"

namespace wzd {

class PrintCancelPage final : public Page, public PrintCancelDialog {
public:
    static constexpr int kTemplate = 1130;
    static constexpr int kCancelButton = 1153;
    static constexpr int kPollTimer = 1;
    static constexpr int kPollMilliseconds = 100;

    // `title` is string 564.
    PrintCancelPage(WindowSystem &windows, std::string title) : windows_(windows), title_(std::move(title)) {}

    int templateId() const override { return kTemplate; }
    void onInit(DialogView &view) override;
    void onCommand(DialogView &view, int controlId) override;
    void onTimer(DialogView &view, int timerId) override;
    void onClose(DialogView &view) override { view.end(kCancelled); }
    void onEscape(DialogView &view) override { view.end(kCancelled); }

    int run() override { return windows_.runModal(*this); }
    void finish() override { finished_ = true; }

private:
    WindowSystem &windows_;
    std::string title_;
    std::atomic<bool> finished_{false};
};

}  // namespace wzd

#endif  // WZD_PRINTING_PRINT_CANCEL_PAGE_H
