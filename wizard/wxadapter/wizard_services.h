// The services the pages call (logic/submission_hooks.h), made of the
// network, desktop and printing parts. Nothing here needs the toolkit: the
// progress dialog and the messages go through the window system interface,
// so the program links this with the wx adapter and tests with the fake.
#ifndef WZD_WXADAPTER_WIZARD_SERVICES_H
#define WZD_WXADAPTER_WIZARD_SERVICES_H

#include <functional>
#include <string>
#include <vector>

#include "logic/reg_app.h"
#include "logic/submission_hooks.h"
#include "network/connection_settings.h"
#include "platform/registry.h"
#include "printing/print_registration.h"
#include "printing/registration_form.h"

namespace wzd {

// Puts the form on paper as the job says, with `dialog` to stop it; the
// program prints to the system's targets (PrintRegistration with
// systemPrintTargets()).
using FormPrinter = std::function<PrintOutcome(const PrintJob &job, PrintCancelDialog &dialog)>;

// What the reminder needs to start this run again.
struct RunCommand {
    std::string programPath;             // this program's full path
    std::vector<std::string> arguments;  // this run's arguments after the program name
};

class WizardServices final : public RegistrationSender,
                             public RegistrationPrinter,
                             public BookmarkService,
                             public ReminderService {
public:
    // The message that tells where the form was saved (followed by the
    // file's path) when there was no printer to send it to.
    static constexpr int kFormSavedString = 2300;

    // `registry`: the settings store as the desktop completes it; the
    // application's strings, options and record are read at each call.
    WizardServices(CRegApp &app, Registry &registry, RunCommand run, FormPrinter print)
        : app_(app), registry_(registry), run_(std::move(run)), print_(std::move(print)) {}

    SubmissionHooks hooks() { return {this, this, this, this}; }

    // A new sender per submission; the progress dialog shows meanwhile.
    void send(const std::string &query) override;
    // kPrinted when the form was printed or saved (the customer is told
    // where), kFailed when it could not be made or sent or the customer
    // cancelled it in the print-cancel dialog. Czech and Polish forms are
    // printed larger (pageLayoutFor).
    int printRegistration() override;
    bool addBookmark(const std::string &title, const std::string &address) override;
    bool scheduleReminder(int days, int hours, int minutes) override;

private:
    std::vector<FormEntry> registrationForm();

    CRegApp &app_;
    Registry &registry_;
    RunCommand run_;
    FormPrinter print_;
    // How this machine reaches the network, kept for the whole run.
    ConnectionSettings connection_;
};

}  // namespace wzd

#endif  // WZD_WXADAPTER_WIZARD_SERVICES_H
