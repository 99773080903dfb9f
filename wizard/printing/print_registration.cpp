#include "printing/print_registration.h"

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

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

constexpr auto kJobPollInterval = std::chrono::milliseconds(100);

// Sends the PDF and follows the job until the printer has all of it: true
// then. A cancel request cancels the job and gives false.
bool printUntilDone(const std::string &destination, const std::string &path, const std::string &title,
                    const std::atomic<bool> &cancel) {
    const int jobId = printPdfFile(destination, path, title);
    if (jobId <= 0) return false;
    for (;;) {
        if (cancel) {
            cancelPrintJob(destination, jobId);
            return false;
        }
        const PrintJobState state = printJobState(jobId);
        if (state != PrintJobState::Active) return state == PrintJobState::Completed;
        std::this_thread::sleep_for(kJobPollInterval);
    }
}

// The job goes out on a thread of its own so that the dialog's Cancel
// works meanwhile; the thread is joined before the result is known.
bool printWithCancelDialog(const std::string &destination, const std::string &path, const std::string &title,
                           PrintCancelDialog &dialog) {
    std::atomic<bool> cancel{false};
    bool printed = false;
    std::thread worker;
    try {
        worker = std::thread([&] {
            printed = printUntilDone(destination, path, title, cancel);
            dialog.finish();
        });
    } catch (const std::system_error &) {
        return false;
    }
    int result = PrintCancelDialog::kCancelled;
    try {
        result = dialog.run();
    } catch (...) {
        cancel = true;
        worker.join();
        throw;
    }
    if (result == PrintCancelDialog::kCancelled) cancel = true;
    worker.join();
    return printed && !cancel;
}

PrintOutcome sendToPrinter(const PrintJob &job, const std::string &destination, PrintCancelDialog &dialog) {
    std::string path = (std::filesystem::temp_directory_path() / "wzdform.XXXXXX").string();
    const int fd = ::mkstemp(path.data());
    if (fd < 0) return {-2, {}};
    ::close(fd);
    const bool printed = renderFormPdf(job.form, path, job.title, job.layout) > 0 &&
                         printWithCancelDialog(destination, path, job.title, dialog);
    ::unlink(path.c_str());
    return {printed ? 0 : -2, {}};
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

PrintOutcome PrintRegistration(const PrintJob &job, const PrintTargets &targets, PrintCancelDialog &dialog) {
    if (!targets.destination.empty()) return sendToPrinter(job, targets.destination, dialog);
    const std::string path = freeSavePath(targets.documentsDirectory);
    if (renderFormPdf(job.form, path, job.title, job.layout) == 0) return {-2, {}};
    return {0, path};
}

}  // namespace wzd
