// The system's print destinations through CUPS: the default one, sending a
// PDF to it, following the job and cancelling it.
#ifndef WZD_PRINTING_CUPS_PRINTER_H
#define WZD_PRINTING_CUPS_PRINTER_H

#include <string>

namespace wzd {

// The default destination's name; empty when there is none (no CUPS server,
// or no printer made the default).
std::string defaultPrintDestination();

// Sends a PDF file as one job; the job id, or 0 when CUPS refused it.
int printPdfFile(const std::string &destination, const std::string &path, const std::string &title);

enum class PrintJobState {
    Active,     // waiting, held or being printed
    Completed,  // the printer has it all
    Ended,      // cancelled, aborted, or unknown to the server
};

PrintJobState printJobState(int jobId);

// Cancels the job; false when the server refused.
bool cancelPrintJob(const std::string &destination, int jobId);

}  // namespace wzd

#endif  // WZD_PRINTING_CUPS_PRINTER_H
