// The application: what happens between process start and the first page,
// the objects that live for the whole run, and the order of the pages.
//
// Start sequence (InitInstance): parse the command line; remove this
// program's reminder entries; with -cleanRegistry=retry end at once;
// choose the language profile (from -lang= or the user's locale); show the
// splash and then the pages until one ends the program. A CRegException that
// reaches the start routine is reported; the routine always returns false.
#ifndef WZD_LOGIC_REG_APP_H
#define WZD_LOGIC_REG_APP_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "logic/country_profile.h"
#include "logic/language_profile.h"
#include "logic/log.h"
#include "logic/options.h"
#include "logic/product_config.h"
#include "logic/registration_data.h"
#include "logic/registry_store.h"
#include "logic/report.h"
#include "logic/submission_hooks.h"
#include "platform/locale.h"
#include "platform/physical_memory.h"
#include "platform/registry.h"
#include "view/dialog_view.h"

namespace wzd {

// Template ids of the wizard's dialogs.
namespace dialog {
inline constexpr int kEndProgram = 0;  // a page's result that ends the run
inline constexpr int kSplash = 1124;
inline constexpr int kContact = 1125;
inline constexpr int kAdditional = 1126;
inline constexpr int kThankYou = 1127;
inline constexpr int kExitConfirm = 1128;
inline constexpr int kConnectionError = 1129;
inline constexpr int kPrivacy = 1134;
inline constexpr int kSystemInfo = 2100;
inline constexpr int kConnectionType = 1267;
}  // namespace dialog

struct PlatformServices {
    Log &log;
    Registry &registry;
    LocaleService &locale;
    WindowSystem &windows;
    std::string programPath;  // full path of the program file
    std::string osName{};     // the operating system's name and version texts
    std::string osVersion{};
    PhysicalMemoryLibrary *memory = nullptr;  // the firmware tables' reader; none: nothing is found
    std::ostream *dump = nullptr;             // where a vital-product-data block is dumped
};

// What the system information page shows of the machine.
struct SystemInfoDisplay {
    std::string manufacturer;
    std::string model;
    std::string serial;
};

class CRegApp : public ReportDialogs {
public:
    explicit CRegApp(PlatformServices services);

    // The start routine; returns false in every case.
    bool InitInstance(const std::vector<std::string> &arguments);

    const WizardOptions &options() const { return options_; }
    const StringTable &strings() const { return language_->strings; }
    const CLanguageProfile &languageProfile() const { return language_->profile; }
    Log &log() { return services_.log; }
    WindowSystem &windows() { return services_.windows; }
    RegistryStore &store() { return store_; }
    CRegistrationRecord &record() { return record_; }
    CProductData &products() { return products_; }
    CCampaignData &campaign() { return campaign_; }

    // The country of the current locale, made once per run.
    const CCountryProfile &LocaleCountry();
    // The product configuration file beside the program, read once (nothing
    // when there is none).
    const CProductConfigFile *config();

    // Reads the firmware tables the first time it is asked (into the
    // product data's system information) and what was found for display.
    const SystemInfoDisplay &systemInformation();
    const std::string &osName() const { return services_.osName; }
    const std::string &osVersion() const { return services_.osVersion; }

    // Loads the registration record and the product list, once per run.
    void loadRegistration();

    // Shows an error as its id demands and returns the customer's answer.
    int report(const CRegException &error);

    // Sending, printing, bookmarks and reminders; each starts as the
    // unbuilt service, which records its calls and reports that nothing was
    // done.
    SubmissionHooks &hooks() { return hooks_; }
    UnbuiltServices &unbuiltServices() { return unbuilt_; }

    // The program's file name (the last part of its path).
    std::string programName() const;

    int exitConfirmation() override;
    int connectionError(const std::string &text) override;

private:
    void chooseLanguage();
    void runPages();
    std::string programDirectory() const;

    PlatformServices services_;
    WizardOptions options_;
    std::optional<LanguageChoice> language_;
    RegistryStore store_;
    CRegistrationRecord record_;
    CProductData products_;
    CCampaignData campaign_;
    std::optional<CCountryProfile> localeCountry_;
    std::optional<std::optional<CProductConfigFile>> config_;
    bool registrationLoaded_ = false;
    std::optional<SystemInfoDisplay> systemInfo_;
    UnbuiltServices unbuilt_;
    SubmissionHooks hooks_;
};

}  // namespace wzd

#endif  // WZD_LOGIC_REG_APP_H
