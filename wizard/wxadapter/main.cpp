// wzdreg: the product-registration wizard. The whole run happens in OnInit
// (the start routine runs the modal pages one after the other); the program
// then ends without entering a main loop.
#include <wx/app.h>
#include <wx/log.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "desktop/autostart_registry.h"
#include "desktop/desktop_registry.h"
#include "desktop/desktop_settings.h"
#include "logic/reg_app.h"
#include "platform/operating_system.h"
#include "platform/posix/file_registry.h"
#include "platform/posix/loaded_physical_memory.h"
#include "platform/posix/posix_locale.h"
#include "platform/program.h"
#include "printing/print_registration.h"
#include "wxadapter/wizard_services.h"
#include "wxadapter/wx_window_system.h"

namespace {

std::string homeDirectory() {
    const char *home = std::getenv("HOME");
    return home ? home : "";
}

wzd::PrintOutcome printToSystem(const wzd::PrintJob &job, wzd::PrintCancelDialog &dialog) {
    return wzd::PrintRegistration(job, wzd::systemPrintTargets(), dialog);
}

class WizardApp final : public wxApp {
public:
    bool OnInit() override {
        // Toolkit messages go to standard error: a log window would wait for
        // someone to close it.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        wzd::loadDialogResources();

        std::vector<std::string> arguments;
        for (int i = 1; i < argc; ++i) arguments.push_back(argv[i].utf8_string());
        wzd::Log log(std::cout);
        // The store's own values first; the Run key as autostart entries;
        // the desktop's browser, proxy and profile where the store is silent.
        wzd::FileRegistry store = wzd::FileRegistry::forCurrentUser();
        wzd::AutostartRegistry autostart(store, wzd::userAutostartDirectory());
        wzd::DesktopRegistry registry(autostart, wzd::desktopValues(wzd::readDesktopFacts(homeDirectory())));
        wzd::PosixLocale locale;
        wzd::WxWindowSystem windows;
        wzd::LoadedPhysicalMemory memory;
        const std::string program = wzd::programPath();
        wzd::CRegApp app(wzd::PlatformServices{log, registry, locale, windows, program, wzd::OperatingSystemName(),
                                               wzd::OperatingSystemVersion(), &memory, &std::cout});
        wzd::WizardServices services(app, registry, {program, arguments}, printToSystem);
        app.hooks() = services.hooks();
        app.InitInstance(arguments);
        return true;
    }
    int OnRun() override { return 0; }
};

}  // namespace

wxIMPLEMENT_APP(WizardApp);
