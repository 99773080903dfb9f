// Puts the registration form on paper: a PDF of the form is sent to the
// default print destination when there is one, and the print-cancel dialog
// shows until the printer has the whole job; without a printer the PDF is
// kept in the user's documents directory, so that it can be printed or
// faxed from there.
#ifndef WZD_PRINTING_PRINT_REGISTRATION_H
#define WZD_PRINTING_PRINT_REGISTRATION_H

#include <string>
#include <vector>

#include "printing/form_pdf.h"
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
    int result = 0;         // 0 printed or saved; -2 the document could not be made or sent, or was cancelled
    std::string savedPath;  // the saved PDF when there was no destination
};

// The dialog that lets the customer stop printing.
class PrintCancelDialog {
public:
    static constexpr int kCancelled = 1153;  // Cancel, Escape or the close box
    static constexpr int kFinished = 1;

    virtual ~PrintCancelDialog() = default;
    // Shows the dialog modally on the user-interface thread and returns the
    // result it ended with.
    virtual int run() = 0;
    // Called on the printing thread: ends the dialog with kFinished, at once
    // when it is showing, else as soon as it is shown.
    virtual void finish() = 0;
};

struct PrintJob {
    std::vector<FormEntry> form;
    std::string title;  // names the print job
    PageLayout layout;
};

// With a destination the job is sent on a thread of its own while `dialog`
// shows; Cancel there cancels the job and gives -2.
PrintOutcome PrintRegistration(const PrintJob &job, const PrintTargets &targets, PrintCancelDialog &dialog);

}  // namespace wzd

#endif  // WZD_PRINTING_PRINT_REGISTRATION_H
