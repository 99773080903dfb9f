#include "logic/pages.h"

#include <algorithm>

#include "logic/additional_page.h"
#include "logic/connection_dialogs.h"
#include "logic/contact_page.h"

namespace wzd {

void WizardPage::onInit(DialogView &view) {
    view.setTitle(app_.strings().text(kCaptionString));
    if (headingId_ != 0 && app_.languageProfile().shows(LanguageFlag::BoldHeadings)) view.setBold(headingId_);
}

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

bool CExitConfirmDlg::remindersOffered() const { return !optionIs(app_.options().registerLater, "no"); }

void CExitConfirmDlg::onInit(DialogView &view) {
    view.setTitle(app_.strings().text(kCaptionString));
    view.setChecked(kRemindBox, app_.record().remindOnExit);
    view.show(kRemindBox, remindersOffered());
}

void CExitConfirmDlg::onCommand(DialogView &view, int controlId) {
    if (controlId == kExitYes) {
        if (remindersOffered() && view.checked(kRemindBox))
            app_.hooks().reminders->scheduleReminder(ReminderService::kDaysAhead, 0, 0);
        view.end(kExitYes);
    } else if (controlId == kExitNo) {
        app_.record().remindOnExit = view.checked(kRemindBox);
        view.end(kExitNo);
    }
}

void CSystemInfoPage::onInit(DialogView &view) {
    WizardPage::onInit(view);
    const SystemInfoDisplay &found = app_.systemInformation();
    send_ = app_.products().sendSystemInfo;
    view.setChecked(send_ ? kSendYes : kSendNo, true);
    const std::pair<const std::string *, std::pair<int, int>> values[] = {
        {&found.manufacturer, {kManufacturer, kManufacturerCaption}},
        {&found.model, {kModel, kModelCaption}},
        {&found.serial, {kSerial, kSerialCaption}},
    };
    for (const auto &[text, ids] : values) {
        if (text->empty())
            view.enable(ids.second, false);
        else
            view.setText(ids.first, *text);
    }
    view.setText(kOperatingSystem, app_.osName() + " " + app_.osVersion());
}

void CSystemInfoPage::storeChoice() {
    CProductData &products = app_.products();
    products.sendSystemInfo = send_;
    products.products.set("q3", send_ ? app_.osVersion() : "");
    products.products.set("q2", send_ ? app_.osName() : "");
}

void CSystemInfoPage::onCommand(DialogView &view, int controlId) {
    switch (controlId) {
    case kSendYes: send_ = true; break;
    case kSendNo: send_ = false; break;
    case kBack:
    case kNext:
        storeChoice();
        view.end(controlId == kNext ? dialog::kAdditional : dialog::kContact);
        break;
    case kExit: confirmExit(view); break;
    default: break;
    }
}

std::string CPrivacyDlg::statement(const StringTable &strings) {
    constexpr int kBlankLine = 0;
    constexpr int kParts[] = {880, 875, 876, kBlankLine, 877, 878, 936, kBlankLine,
                              879, kBlankLine, 937, kBlankLine, 938};
    std::string text;
    for (int id : kParts) {
        if (id == kBlankLine)
            text += "\n";
        else if (strings.has(id))
            text += strings.text(id) + "\n";
    }
    return text;
}

void CPrivacyDlg::onInit(DialogView &view) {
    view.setTitle(app_.strings().text(kCaptionString));
    view.setText(kText, statement(app_.strings()));
}

std::unique_ptr<Page> makePage(CRegApp &app, int templateId) {
    switch (templateId) {
    case dialog::kSplash: return std::make_unique<CSplashDlg>(app);
    case dialog::kContact: return std::make_unique<CContactPage>(app);
    case dialog::kSystemInfo: return std::make_unique<CSystemInfoPage>(app);
    case dialog::kAdditional: return std::make_unique<CAdditionalInfoPage>(app);
    case dialog::kThankYou: return std::make_unique<CThankYouDlg>(app);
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
