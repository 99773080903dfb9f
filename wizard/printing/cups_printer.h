// The system's default print destination through CUPS.
#ifndef WZD_PRINTING_CUPS_PRINTER_H
#define WZD_PRINTING_CUPS_PRINTER_H

#include <string>

namespace wzd {

// The default destination's name; empty when there is none (no CUPS server,
// or no printer made the default).
std::string defaultPrintDestination();

// Sends a PDF file as one job; the job id, or 0 when CUPS refused it.
int printPdfFile(const std::string &destination, const std::string &path, const std::string &title);

}  // namespace wzd

#endif  // WZD_PRINTING_CUPS_PRINTER_H
