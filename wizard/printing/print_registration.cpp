#include "printing/print_registration.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "desktop/command_output.h"
#include "printing/cups_printer.h"
#include "printing/form_pdf.h"

namespace wzd {
namespace {

constexpr char kSavedName[] = "registration-form";

// "<directory>/registration-form.pdf", or with "-1", "-2"... when taken.
std::string freeSavePath(const std::string &directory) {
    std::error_code error;
    for (int n = 0;; ++n) {
        const std::string path =
            directory + "/" + kSavedName + (n == 0 ? std::string() : "-" + std::to_string(n)) + ".pdf";
        if (!std::filesystem::exists(path, error)) return path;
    }
}

PrintOutcome sendToPrinter(const std::vector<FormEntry> &form, const std::string &title, const std::string &destination) {
    std::string path = (std::filesystem::temp_directory_path() / "wzdform.XXXXXX").string();
    const int fd = ::mkstemp(path.data());
    if (fd < 0) return {-2, {}};
    ::close(fd);
    const bool sent = renderFormPdf(form, path, title) > 0 && printPdfFile(destination, path, title) > 0;
    ::unlink(path.c_str());
    return {sent ? 0 : -2, {}};
}

}  // namespace

PrintTargets systemPrintTargets() {
    PrintTargets targets;
    targets.destination = defaultPrintDestination();
    if (auto documents = commandOutput({"xdg-user-dir", "DOCUMENTS"}); documents && !documents->empty()) {
        targets.documentsDirectory = *documents;
        return targets;
    }
    const char *home = ::getenv("HOME");
    const std::string homeDirectory = home != nullptr ? home : ".";
    std::error_code error;
    targets.documentsDirectory = std::filesystem::is_directory(homeDirectory + "/Documents", error)
                                     ? homeDirectory + "/Documents"
                                     : homeDirectory;
    return targets;
}

PrintOutcome PrintRegistration(const std::vector<FormEntry> &form, const std::string &title,
                               const PrintTargets &targets) {
    if (!targets.destination.empty()) return sendToPrinter(form, title, targets.destination);
    const std::string path = freeSavePath(targets.documentsDirectory);
    if (renderFormPdf(form, path, title) == 0) return {-2, {}};
    return {0, path};
}

}  // namespace wzd
