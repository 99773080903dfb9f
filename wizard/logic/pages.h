// The wizard's dialogs: the splash, the exit confirmation, the privacy
// statement, the page base and the system information page (the contact
// page: contact_page.h; the additional information page:
// additional_page.h; the dialogs around sending: connection_dialogs.h).
//
// Pages end with the template id of the page to open next (or
// dialog::kEndProgram); runPageSequence opens them one after the other.
#ifndef WZD_LOGIC_PAGES_H
#define WZD_LOGIC_PAGES_H

#include <memory>

#include "logic/reg_app.h"

namespace wzd {

// Common to every page: the caption, the heading drawn bold when the
// language profile asks for it, and Exit buttons and the close box ask for
// confirmation before the program ends.
class WizardPage : public Page {
public:
    explicit WizardPage(CRegApp &app, int headingId = 0) : app_(app), headingId_(headingId) {}

    void onInit(DialogView &view) override;
    void onClose(DialogView &view) override { confirmExit(view); }

protected:
    // Ends the program when the customer confirms.
    void confirmExit(DialogView &view);

    CRegApp &app_;

private:
    int headingId_;
};

// The splash (template 1124): shown for -splashdelay seconds, or until a key
// or mouse button is pressed; then the contact page follows. Closing it asks
// for confirmation; answering No starts the full delay again.
class CSplashDlg final : public WizardPage {
public:
    static constexpr int kTimer = 1;

    using WizardPage::WizardPage;
    int templateId() const override { return dialog::kSplash; }
    void onInit(DialogView &view) override;
    void onInput(DialogView &view) override { view.postTimer(kTimer); }
    void onTimer(DialogView &view, int timerId) override;
    void onClose(DialogView &view) override;

private:
    int delayMilliseconds() const;
};

// The exit confirmation (template 1128): Yes (1158) or No (1159), and the
// box 1148 "Prompt me to register in the future." (hidden with
// -registerLater=no).
class CExitConfirmDlg final : public Page {
public:
    static constexpr int kRemindBox = 1148;

    explicit CExitConfirmDlg(CRegApp &app) : app_(app) {}
    int templateId() const override { return dialog::kExitConfirm; }
    void onInit(DialogView &view) override;
    void onCommand(DialogView &view, int controlId) override;
    void onClose(DialogView &view) override { view.end(kAnswerCancel); }

private:
    bool remindersOffered() const;

    CRegApp &app_;
};

// The System Information page (template 2100): what the firmware tables
// told of the machine and the operating system, and whether to send it.
class CSystemInfoPage final : public WizardPage {
public:
    static constexpr int kSendYes = 2101, kSendNo = 2102, kBack = 2103, kNext = 2104, kExit = 2105;
    static constexpr int kHeading = 2106;
    static constexpr int kManufacturerCaption = 2110, kManufacturer = 2114;
    static constexpr int kModelCaption = 2111, kModel = 2115;
    static constexpr int kSerialCaption = 2112, kSerial = 2116;
    static constexpr int kOperatingSystem = 2117;

    explicit CSystemInfoPage(CRegApp &app) : WizardPage(app, kHeading) {}
    int templateId() const override { return dialog::kSystemInfo; }
    void onInit(DialogView &view) override;
    void onCommand(DialogView &view, int controlId) override;

private:
    // The send flag takes the choice; the operating-system texts go into
    // "q2" and "q3" when sending, else both are emptied.
    void storeChoice();

    bool send_ = true;
};

// The privacy statement (template 1134): one text (1111) made of the
// statement's strings, and OK (1154).
class CPrivacyDlg final : public Page {
public:
    static constexpr int kText = 1111;
    static constexpr int kOk = 1154;

    explicit CPrivacyDlg(CRegApp &app) : app_(app) {}
    int templateId() const override { return dialog::kPrivacy; }
    void onInit(DialogView &view) override;
    void onCommand(DialogView &view, int controlId) override {
        if (controlId == kOk) view.end(kOk);
    }
    void onClose(DialogView &view) override { view.end(kAnswerCancel); }

    // The statement: strings 880, 875, 876, a blank line, 877, 878, 936, a
    // blank line, 879, a blank line, 937, a blank line, 938; each string
    // only when it exists.
    static std::string statement(const StringTable &strings);

private:
    CRegApp &app_;
};

// The page of a template id.
std::unique_ptr<Page> makePage(CRegApp &app, int templateId);

// Opens the splash and then each page a page's result names, until one ends
// the run. When the system information page cannot be made, the flow goes
// on to the page beyond it.
void runPageSequence(CRegApp &app);

}  // namespace wzd

#endif  // WZD_LOGIC_PAGES_H
