// The window system over wxWidgets: each page's template is loaded from the
// built-in XRC resources (dialog and control names are their numeric ids)
// and shown with ShowModal; the dialog's events are handed to the page's
// handlers. Escape and the close box go to the page, which decides whether the
// dialog ends.
//
// With WZDREG_TEST_TRACE set in the environment, every dialog shown writes
// "wzdreg: shown ID" and, for each visible button, check box, radio
// button, edit field and list, "wzdreg: control ID at X,Y" (its centre in
// screen coordinates) to standard error, so that a test can press it or
// type into it; a message box writes "wzdreg: shown message".
#ifndef WZD_WXADAPTER_WX_WINDOW_SYSTEM_H
#define WZD_WXADAPTER_WX_WINDOW_SYSTEM_H

#include <wx/dialog.h>

#include <vector>

#include "view/dialog_view.h"

namespace wzd {

class WxWindowSystem final : public WindowSystem {
public:
    WxWindowSystem();

    int runModal(Page &page) override;
    Answer message(const std::string &text, const std::string &caption, Buttons buttons) override;

private:
    wxWindow *owner() const { return open_.empty() ? nullptr : open_.back(); }

    std::vector<wxDialog *> open_;
    bool traceControls_;
};

// Loads the dialog resources built into the program.
void loadDialogResources();

}  // namespace wzd

#endif  // WZD_WXADAPTER_WX_WINDOW_SYSTEM_H
