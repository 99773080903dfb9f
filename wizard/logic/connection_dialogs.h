// The dialogs around sending: the connection error with its three choices,
// the thank-you dialog, and the manual connection type.
#ifndef WZD_LOGIC_CONNECTION_DIALOGS_H
#define WZD_LOGIC_CONNECTION_DIALOGS_H

#include <string>

#include "logic/pages.h"

namespace wzd {

// The connection error (template 1129): the failure's text (1050) and a
// choice - a reminder (1051, hidden with -registerLater=no), submitting
// again (1163), or printing (1052, "Print and register by mail or fax" when
// the customer's country takes faxes). Ends with the chosen radio's id on
// OK (1155), with kCancel on Cancel (1156) or the close box. The first
// choice offered is selected on opening.
class CErrorConnectDlg final : public Page {
public:
    static constexpr int kText = 1050;
    static constexpr int kRemind = 1051, kSubmitNow = 1163, kPrint = 1052;
    static constexpr int kOk = 1155, kCancel = 1156;
    static constexpr int kPrintOrFaxString = 2120;

    CErrorConnectDlg(CRegApp &app, std::string text) : app_(app), text_(std::move(text)) {}
    int templateId() const override { return dialog::kConnectionError; }
    void onInit(DialogView &view) override;
    void onCommand(DialogView &view, int controlId) override;
    void onClose(DialogView &view) override { view.end(kCancel); }

private:
    bool remindersOffered() const;
    void choose(DialogView &view, int radio);

    CRegApp &app_;
    std::string text_;
    int choice_ = kSubmitNow;
};

// The thank-you dialog (template 1127): heading 1099 (bold when the
// language asks), and E&xit (1157), which ends it and the program.
class CThankYouDlg final : public WizardPage {
public:
    static constexpr int kHeading = 1099;
    static constexpr int kExit = 1157;

    explicit CThankYouDlg(CRegApp &app) : WizardPage(app, kHeading) {}
    int templateId() const override { return dialog::kThankYou; }
    void onCommand(DialogView &view, int controlId) override {
        if (controlId == kExit) view.end(dialog::kEndProgram);
    }
    void onClose(DialogView &view) override { view.end(dialog::kEndProgram); }
};

// The manual connection type (template 1267): Direct, SOCKS, HTTP or
// automatic proxy, a server address, OK and Cancel. It is shown, not read.
// The template fixes no control ids; these are the wizard's own.
class CConnectionTypeDlg final : public Page {
public:
    static constexpr int kDirect = 1268, kSocks = 1269, kHttp = 1270, kAutoproxy = 1271;
    static constexpr int kServer = 1272, kOk = 1273, kCancel = 1274;

    explicit CConnectionTypeDlg(CRegApp &app) : app_(app) {}
    int templateId() const override { return dialog::kConnectionType; }
    void onInit(DialogView &view) override;
    void onCommand(DialogView &view, int controlId) override {
        if (controlId == kOk || controlId == kCancel) view.end(controlId);
    }
    void onClose(DialogView &view) override { view.end(kCancel); }

private:
    CRegApp &app_;
};

}  // namespace wzd

#endif  // WZD_LOGIC_CONNECTION_DIALOGS_H
