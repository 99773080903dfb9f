// Puts the registration form on paper: a PDF of the form is sent to the
// default print destination when there is one; without a printer the PDF is
// kept in the user's documents directory, so that it can be printed or
// faxed from there.
#ifndef WZD_PRINTING_PRINT_REGISTRATION_H
#define WZD_PRINTING_PRINT_REGISTRATION_H

#include <string>
#include <vector>

#include "printing/registration_form.h"

namespace wzd {

struct PrintTargets {
    std::string destination;         // the print destination; empty: none
    std::string documentsDirectory;  // where the form is saved without one
};

// The default destination and the user's documents directory
// (xdg-user-dir DOCUMENTS, else ~/Documents when it exists, else ~).
PrintTargets systemPrintTargets();

struct PrintOutcome {
    int result = 0;         // 0 printed or saved; -2 the document could not be made or sent
    std::string savedPath;  // the saved PDF when there was no destination
};

// `title` names the print job.
PrintOutcome PrintRegistration(const std::vector<FormEntry> &form, const std::string &title,
                               const PrintTargets &targets);

}  // namespace wzd

#endif  // WZD_PRINTING_PRINT_REGISTRATION_H
