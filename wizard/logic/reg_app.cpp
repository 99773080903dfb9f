#include "logic/reg_app.h"

#include "logic/connection_dialogs.h"
#include "logic/pages.h"
#include "logic/reminders.h"
#include "logic/system_information.h"

#include <sstream>

namespace wzd {

CRegApp::CRegApp(PlatformServices services)
    : services_(std::move(services)),
      store_(services_.registry),
      unbuilt_([this]() -> const StringTable & { return strings(); }),
      hooks_{&unbuilt_, &unbuilt_, &unbuilt_, &unbuilt_} {}

std::string CRegApp::programName() const {
    return services_.programPath.substr(services_.programPath.rfind('/') + 1);
}

std::string CRegApp::programDirectory() const {
    const std::size_t slash = services_.programPath.rfind('/');
    return slash == std::string::npos ? std::string(".") : services_.programPath.substr(0, slash);
}

bool CRegApp::InitInstance(const std::vector<std::string> &arguments) {
    // The toolkit draws three-dimensional controls itself, and the splash
    // bitmap is made by the window system when it shows the splash.
    CRegCommandLineInfo commandLine(services_.log);
    commandLine.parseArguments(arguments);
    options_ = commandLine.options();
    RemoveReminders(services_.registry, services_.programPath);
    if (optionIs(options_.cleanRegistry, "retry")) return false;
    chooseLanguage();
    // There is no component library to initialise here, so this step cannot
    // fail (its message 114 stays in the string table).
    try {
        runPageSequence(*this);
    } catch (const CRegException &error) {
        report(error);
    }
    return false;
}

void CRegApp::chooseLanguage() {
    if (!optionIs(options_.lang, "NotSpecified")) {
        language_ = LanguageProfileForName(options_.lang, programDirectory(), services_.log);
        services_.locale.useNamed(options_.lang);
        return;
    }
    const std::string localeName = services_.locale.useUserDefault();
    services_.log.line("Locale: " + localeName);
    language_ = makeLanguageProfile(languageIdForLocaleName(localeName), programDirectory(), services_.log);
}

const CCountryProfile &CRegApp::LocaleCountry() {
    if (!localeCountry_) localeCountry_.emplace(localeCountryIndex(services_.locale.currentName()));
    return *localeCountry_;
}

const CProductConfigFile *CRegApp::config() {
    if (!config_) config_.emplace(CProductConfigFile::open(programDirectory() + "/" + kProductConfigFileName));
    return *config_ ? &**config_ : nullptr;
}

void CRegApp::loadRegistration() {
    if (registrationLoaded_) return;
    registrationLoaded_ = true;
    record_.load(store_, strings());
    buildProductList(products_, config(), options_.plainArguments, languageProfile().id());
}

const SystemInfoDisplay &CRegApp::systemInformation() {
    if (!systemInfo_) {
        std::ostringstream none;
        KeyValueTable &found = products_.systemInfo;
        systemInfo_.emplace();
        if (DetectSystemInformation(services_.memory, services_.log, services_.dump ? *services_.dump : none, found))
            *systemInfo_ = {found.get("q15"), found.get("q16"), found.get("q17")};
    }
    return *systemInfo_;
}

int CRegApp::report(const CRegException &error) {
    return ReportRegException(error, services_.windows, strings(), *this);
}

int CRegApp::exitConfirmation() {
    CExitConfirmDlg confirm(*this);
    return services_.windows.runModal(confirm);
}

int CRegApp::connectionError(const std::string &text) {
    CErrorConnectDlg dialog(*this, text);
    return services_.windows.runModal(dialog);
}

}  // namespace wzd
