#include "printing/cups_printer.h"

#include <cups/cups.h>

#include <memory>

namespace wzd {
namespace {

using IppMessage = std::unique_ptr<ipp_t, decltype(&ippDelete)>;

}  // namespace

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

PrintJobState printJobState(int jobId) {
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const std::string uri = "ipp://localhost/jobs/" + std::to_string(jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-state");
    // cupsDoRequest frees the request.
    const IppMessage response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"), &ippDelete);
    ipp_attribute_t *state =
        response ? ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM) : nullptr;
    if (state == nullptr) return PrintJobState::Ended;
    const int value = ippGetInteger(state, 0);
    if (value == IPP_JSTATE_COMPLETED) return PrintJobState::Completed;
    return value < IPP_JSTATE_CANCELED ? PrintJobState::Active : PrintJobState::Ended;
}

bool cancelPrintJob(const std::string &destination, int jobId) {
    return cupsCancelJob2(CUPS_HTTP_DEFAULT, destination.c_str(), jobId, 0) == IPP_STATUS_OK;
}

}  // namespace wzd
