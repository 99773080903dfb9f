// Showing a CRegException: the one place where the wizard turns an error
// object into what the customer sees. The caption is always string 564.
//
//   ids 102-109, 114, 123, 125, 133, 134, 605, 606, 935, 2200
//                            message box, OK            -> kAnswerOk
//   ids 115, 124, 136, 601-603
//                            message box, Yes and No    -> kAnswerYes / kAnswerNo
//   id 127                   connection-error dialog    -> its answer
//   id 1049                  exit confirmation dialog   -> 1158 Yes / 1159 No
//   any other id             nothing shown              -> kNoAnswer
#ifndef WZD_LOGIC_REPORT_H
#define WZD_LOGIC_REPORT_H

#include <string>

#include "logic/reg_exception.h"
#include "view/dialog_view.h"

namespace wzd {

inline constexpr int kNoAnswer = 0;
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerCancel = 2;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;
inline constexpr int kExitYes = 1158;
inline constexpr int kExitNo = 1159;
inline constexpr int kCaptionString = 564;

// The two dialogs a report can open; the application supplies them.
class ReportDialogs {
public:
    virtual ~ReportDialogs() = default;
    virtual int exitConfirmation() = 0;
    virtual int connectionError(const std::string &text) = 0;
};

int ReportRegException(const CRegException &error, WindowSystem &windows, const StringTable &strings,
                       ReportDialogs &dialogs);

}  // namespace wzd

#endif  // WZD_LOGIC_REPORT_H
