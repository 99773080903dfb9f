#include "logic/pages.h"

#include <algorithm>

namespace wzd {

void WizardPage::onInit(DialogView &view) { view.setTitle(app_.strings().text(kCaptionString)); }

void WizardPage::confirmExit(DialogView &view) {
    if (app_.report(CRegException(app_.strings(), CRegException::kExitConfirmation)) == kExitYes)
        view.end(dialog::kEndProgram);
}

int CSplashDlg::delayMilliseconds() const { return std::max(0, toInteger(app_.options().splashdelay)) * 1000; }

void CSplashDlg::onInit(DialogView &view) {
    WizardPage::onInit(view);
    app_.loadRegistration();
    view.startTimer(kTimer, delayMilliseconds());
}

void CSplashDlg::onTimer(DialogView &view, int timerId) {
    if (timerId != kTimer) return;
    view.stopTimer(kTimer);
    view.end(dialog::kContact);
}

void CSplashDlg::onClose(DialogView &view) {
    view.stopTimer(kTimer);
    if (app_.report(CRegException(app_.strings(), CRegException::kExitConfirmation)) == kExitYes)
        view.end(dialog::kEndProgram);
    else
        view.startTimer(kTimer, delayMilliseconds());
}

void NavigationPage::onCommand(DialogView &view, int controlId) {
    if (controlId == exitButton_) {
        confirmExit(view);
        return;
    }
    const auto target = targets_.find(controlId);
    if (target != targets_.end()) view.end(target->second);
}

bool CExitConfirmDlg::remindersOffered() const { return !optionIs(app_.options().registerLater, "no"); }

void CExitConfirmDlg::onInit(DialogView &view) {
    view.setTitle(app_.strings().text(kCaptionString));
    view.setChecked(kRemindBox, app_.record().remindOnExit);
    view.show(kRemindBox, remindersOffered());
}

void CExitConfirmDlg::onCommand(DialogView &view, int controlId) {
    if (controlId == kExitYes) {
        if (remindersOffered() && view.checked(kRemindBox) && app_.scheduleReminder) app_.scheduleReminder();
        view.end(kExitYes);
    } else if (controlId == kExitNo) {
        app_.record().remindOnExit = view.checked(kRemindBox);
        view.end(kExitNo);
    }
}

std::unique_ptr<Page> makePage(CRegApp &app, int templateId) {
    switch (templateId) {
    case dialog::kSplash: return std::make_unique<CSplashDlg>(app);
    case dialog::kContact:
        return std::make_unique<NavigationPage>(
            app, templateId, 1048, std::map<int, int>{{1026, dialog::kSystemInfo}, {1007, dialog::kSplash}});
    case dialog::kSystemInfo:
        return std::make_unique<NavigationPage>(
            app, templateId, 2105, std::map<int, int>{{2104, dialog::kAdditional}, {2103, dialog::kContact}});
    case dialog::kAdditional:
        return std::make_unique<NavigationPage>(app, templateId, 1141,
                                                std::map<int, int>{{1006, dialog::kSystemInfo}});
    default: return nullptr;
    }
}

void runPageSequence(CRegApp &app) {
    int previous = dialog::kEndProgram;
    int next = dialog::kSplash;
    while (next != dialog::kEndProgram) {
        const std::unique_ptr<Page> page = makePage(app, next);
        int result = page ? app.windows().runModal(*page) : WindowSystem::kNotCreated;
        if (result == WindowSystem::kNotCreated)
            result = next == dialog::kSystemInfo && previous != dialog::kEndProgram
                         ? (previous == dialog::kContact ? dialog::kAdditional : dialog::kContact)
                         : dialog::kEndProgram;
        else
            previous = next;
        next = result;
    }
}

}  // namespace wzd
