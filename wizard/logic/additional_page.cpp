/*
 * Drives the Additional Information page. When the page opens, the survey and bookmark panels fill
 * the dialog; Back and Submit collect the controls back into the application record. Submit then
 * builds the query, saves, adds bookmarks and sends. Any CRegException raised on the way is
 * reported, and the answer to a connection error decides between a reminder, another Submit,
 * printing or staying on the page. closing_ is set just before the page ends itself, so onClose
 * does not ask to confirm.
 */
#include "logic/additional_page.h"

#include "logic/client_number.h"
#include "logic/connection_dialogs.h"
#include "logic/query_text.h"
#include "platform/program.h"

namespace wzd {

void CAdditionalInfoPage::onInit(DialogView &view) {
    WizardPage::onInit(view);
    survey_.fill(view, app_.record(), app_.store(), app_.strings());
    bookmarks_.fill(view, app_.record(), app_.strings());
}

void CAdditionalInfoPage::onCommand(DialogView &view, int controlId) {
    // Each use-type radio switches the survey's question set; the switch below handles only the
    // page buttons.
    for (const UseTypeDef &type : survey::kUseTypes)
        if (controlId == type.radio) survey_.switchUseType(view, controlId, app_.strings());
    switch (controlId) {
    case kBack:
        // Collects before leaving, so the answers are in the record when the page is shown again.
        collect(view);
        view.end(dialog::kSystemInfo);
        break;
    case kSubmit: submit(view); break;
    case kExit: confirmExit(view); break;
    default: break;
    }
}

void CAdditionalInfoPage::onClose(DialogView &view) {
    if (closing_)
        view.end(dialog::kEndProgram);
    else
        confirmExit(view);
}

void CAdditionalInfoPage::collect(const DialogView &view) {
    survey_.collect(view, app_.record(), app_.strings());
    bookmarks_.collect(view, app_.record());
}

std::string CAdditionalInfoPage::queryText(const DialogView &view) {
    const StringTable &strings = app_.strings();
    app_.campaign().fill(strings);
    const std::string version = versionText(app_.options(), strings, app_.programName());
    return completeQuestions(buildQueryText(app_.record(), version, app_.products(), app_.campaign(),
                                            survey_.queryPart(view, strings)),
                             toInteger(strings.text(kQuestionCountString)));
}

void CAdditionalInfoPage::addBookmarks() {
    const StringTable &strings = app_.strings();
    // The first bookmark that cannot be added stops the others.
    for (std::size_t i = 0; i < survey::kBookmarks.size(); ++i) {
        // The record's bookmark flags match survey::kBookmarks by index.
        if (!app_.record().bookmarks[i]) continue;
        const BookmarkDef &site = survey::kBookmarks[i];
        if (!app_.hooks().bookmarks->addBookmark(strings.text(site.titleString), strings.text(site.addressString))) {
            app_.report(CRegException(strings, kBookmarksFailed));
            return;
        }
    }
}

void CAdditionalInfoPage::logOffline(const std::string &query) {
    const bool regression = optionIs(app_.options().regressionTest, "yes");
    app_.log().line(query);
    app_.log().line("OS: " + (regression ? std::string("Windows Regression OS") : app_.osName()));
    app_.log().line("Version: " + (regression ? std::string("Windows Regression Version") : app_.osVersion()));
}

void CAdditionalInfoPage::submit(DialogView &view) {
    const StringTable &strings = app_.strings();
    collect(view);
    KeyValueTable &personal = app_.record().personal;
    // A client number is made only when the record has none, from the names and fresh GUID digits,
    // with the regression flag passed along.
    if (personal.get(key::kClientNumber).empty())
        personal.set(key::kClientNumber,
                     clientNumberFor(optionIs(app_.options().regressionTest, "yes"), personal.get(key::kLastName),
                                     personal.get(key::kFirstName), newGuidDigits()));
    const std::string query = queryText(view);
    app_.record().save(app_.store());
    survey_.save(view, app_.store());
    // Bookmarks are added before sending, so they are added even when the send then fails.
    addBookmarks();
    try {
        if (optionIs(app_.options().connect, "no")) {
            logOffline(query);
            // Raised as a connection error, the offline run reaches the same dialog handling as an
            // error from the sender.
            throw CRegException(strings, strings.text(kNoConnectString), CRegException::kConnectionError);
        }
        app_.hooks().sender->send(query);
        view.focus(kSubmit);
        view.end(dialog::kThankYou);
    } catch (const CRegException &error) {
        // report returns the customer's answer, and only a connection error goes on to use it.
        const int answer = app_.report(error);
        if (error.focus() != 0) view.focus(error.focus());
        if (error.id() == CRegException::kConnectionError) afterConnectionError(view, answer);
    }
}

void CAdditionalInfoPage::afterConnectionError(DialogView &view, int answer) {
    // The loop repeats only after a failed print, with the answer from the error dialog shown
    // again.
    for (;;) {
        switch (answer) {
        case CErrorConnectDlg::kRemind:
            // Schedules the reminder kDaysAhead days ahead, at 0 hours and 0 minutes.
            app_.hooks().reminders->scheduleReminder(ReminderService::kDaysAhead, 0, 0);
            if (optionIs(app_.options().connect, "no")) {
                if (optionIs(app_.options().thankyou, "yes")) {
                    CThankYouDlg thanks(app_);
                    app_.windows().runModal(thanks);
                }
                if (optionIs(app_.options().javaconnect, "yes")) {
                    CConnectionTypeDlg connection(app_);
                    app_.windows().runModal(connection);
                }
            }
            closeProgram(view);
            return;
        // Submitting again may end in another connection error and so another call here.
        case CErrorConnectDlg::kSubmitNow: submit(view); return;
        case CErrorConnectDlg::kPrint:
            if (app_.hooks().printer->printRegistration() != RegistrationPrinter::kPrinted) {
                answer = app_.connectionError(app_.strings().text(kNoPrinterString));
                continue;
            }
            closeProgram(view);
            return;
        default: return;  // Cancel: the customer stays on the page
        }
    }
}

void CAdditionalInfoPage::closeProgram(DialogView &view) {
    // Set before ending, so onClose ends the program instead of asking.
    closing_ = true;
    view.end(dialog::kEndProgram);
}

}  // namespace wzd
