#include "logic/submission_hooks.h"

#include "logic/reg_exception.h"

namespace wzd {

void UnbuiltServices::send(const std::string &query) {
    calls.push_back("send " + query);
    throw CRegException(strings_(), "Sending registrations is not available in this version. ",
                        CRegException::kConnectionError);
}

int UnbuiltServices::printRegistration() {
    calls.push_back("print");
    return kNoPrinter;
}

bool UnbuiltServices::addBookmark(const std::string &title, const std::string &address) {
    calls.push_back("bookmark " + title + " " + address);
    return false;
}

bool UnbuiltServices::scheduleReminder(int days, int hours, int minutes) {
    calls.push_back("reminder " + std::to_string(days) + " " + std::to_string(hours) + " " + std::to_string(minutes));
    return false;
}

}  // namespace wzd
