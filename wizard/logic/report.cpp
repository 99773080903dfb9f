#include "logic/report.h"

#include <algorithm>

namespace wzd {
namespace {

constexpr int kOkIds[] = {102, 103, 104, 105, 106, 107, 108, 109, 114, 123,
                          125, 133, 134, 605, 606, 935, 2200};
constexpr int kYesNoIds[] = {115, 124, 136, 601, 602, 603};

template <std::size_t N>
bool contains(const int (&ids)[N], int id) {
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

}  // namespace

int ReportRegException(const CRegException &error, WindowSystem &windows, const StringTable &strings,
                       ReportDialogs &dialogs) {
    const std::string caption = strings.text(kCaptionString);
    if (contains(kOkIds, error.id())) {
        windows.message(error.text(), caption, Buttons::Ok);
        return kAnswerOk;
    }
    if (contains(kYesNoIds, error.id()))
        return windows.message(error.text(), caption, Buttons::YesNo) == Answer::Yes ? kAnswerYes : kAnswerNo;
    if (error.id() == CRegException::kConnectionError) return dialogs.connectionError(error.text());
    if (error.id() == CRegException::kExitConfirmation) return dialogs.exitConfirmation();
    return kNoAnswer;
}

}  // namespace wzd
