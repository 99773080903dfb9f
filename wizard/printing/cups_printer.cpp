#include "printing/cups_printer.h"

#include <cups/cups.h>

namespace wzd {

std::string defaultPrintDestination() {
    cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (dest == nullptr) return {};
    std::string name = dest->name;
    cupsFreeDests(1, dest);
    return name;
}

int printPdfFile(const std::string &destination, const std::string &path, const std::string &title) {
    return cupsPrintFile(destination.c_str(), path.c_str(), title.c_str(), 0, nullptr);
}

}  // namespace wzd
