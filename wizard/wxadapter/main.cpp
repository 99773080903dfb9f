// wzdreg: the product-registration wizard. The whole run happens in OnInit
// (the start routine runs the modal pages one after the other); the program
// then ends without entering a main loop.
#include <wx/app.h>
#include <wx/log.h>

#include <iostream>
#include <string>
#include <vector>

#include "logic/reg_app.h"
#include "platform/operating_system.h"
#include "platform/posix/file_registry.h"
#include "platform/posix/loaded_physical_memory.h"
#include "platform/posix/posix_locale.h"
#include "platform/program.h"
#include "wxadapter/wx_window_system.h"

namespace {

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
        wzd::FileRegistry registry = wzd::FileRegistry::forCurrentUser();
        wzd::PosixLocale locale;
        wzd::WxWindowSystem windows;
        wzd::LoadedPhysicalMemory memory;
        wzd::CRegApp app(wzd::PlatformServices{log, registry, locale, windows, wzd::programPath(),
                                               wzd::OperatingSystemName(), wzd::OperatingSystemVersion(), &memory,
                                               &std::cout});
        app.InitInstance(arguments);
        return true;
    }
    int OnRun() override { return 0; }
};

}  // namespace

wxIMPLEMENT_APP(WizardApp);
