#include "wxadapter/wizard_services.h"

#include <ctime>

#include "desktop/bookmarks.h"
#include "logic/country_profile.h"
#include "logic/query_text.h"
#include "logic/reminders.h"
#include "logic/report.h"
#include "network/connection_detection.h"
#include "network/progress_page.h"
#include "network/registration_sender.h"
#include "network/registration_server.h"
#include "printing/print_cancel_page.h"

namespace wzd {

void WizardServices::send(const std::string &query) {
    const StringTable &strings = app_.strings();
    CRegistrationSender sender(
        registry_, app_.log(), strings, connection_,
        submissionSettingsFor(app_.options(), readRegistrationServer(registry_, strings), app_.osName(),
                              app_.osVersion(), versionText(app_.options(), strings, app_.programName())));
    ProgressPage progress(app_.windows(), strings.text(kCaptionString));
    sender.SendRegistration(query, progress);
}

// The form goes to the registration centre of the customer's country, or
// of the locale's country when the record names none the table knows.
std::vector<FormEntry> WizardServices::registrationForm() {
    const StringTable &strings = app_.strings();
    const int index = countryIndexForCode(app_.record().personal.get(key::kCountry));
    const CCountryProfile country = index >= 0 ? CCountryProfile(index) : app_.LocaleCountry();
    return BuildRegistrationForm({strings, app_.record(), app_.products(), countryAddress(strings, country),
                                  versionText(app_.options(), strings, app_.programName()),
                                  app_.systemInformation()});
}

int WizardServices::printRegistration() {
    const StringTable &strings = app_.strings();
    PrintCancelPage dialog(app_.windows(), strings.text(kCaptionString));
    const PrintOutcome outcome =
        print_({registrationForm(), strings.text(563), pageLayoutFor(app_.languageProfile().id())}, dialog);
    if (outcome.result != 0) return kFailed;
    if (!outcome.savedPath.empty())
        app_.windows().message(strings.text(kFormSavedString) + outcome.savedPath, strings.text(kCaptionString),
                               Buttons::Ok);
    return kPrinted;
}

bool WizardServices::addBookmark(const std::string &title, const std::string &address) {
    const Cancellation never;
    const NetContext net{app_.log(), app_.strings(), never};
    ConnectionDetector detector(registry_, net, connection_);
    return AddBookmark(registry_, detector, title, address) == 1;
}

bool WizardServices::scheduleReminder(int days, int hours, int minutes) {
    const ReminderRequest request{app_.options().registerLater, run_.programPath, run_.arguments,
                                  findLauncher(run_.programPath), std::time(nullptr)};
    return ScheduleReminder(registry_, request, days, hours, minutes) == 1;
}

}  // namespace wzd
