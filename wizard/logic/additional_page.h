// The Additional Information page (template 1126): the survey and the
// bookmark boxes, and Submit, which collects them, makes the client number
// when there is none, builds the query text, saves the record and the
// survey, adds the chosen bookmarks and sends - or, with -connect=no, logs
// the query and shows the connection error "No connect parameter was
// specified.". A connection error leaves the choice to the customer:
// a reminder (the program then ends), Submit again, or printing.
#ifndef WZD_LOGIC_ADDITIONAL_PAGE_H
#define WZD_LOGIC_ADDITIONAL_PAGE_H

#include <string>

#include "logic/pages.h"
#include "logic/survey.h"

namespace wzd {

class CAdditionalInfoPage final : public WizardPage {
public:
    static constexpr int kBack = 1006, kSubmit = 1002, kExit = 1141;
    static constexpr int kBookmarksFailed = 123;
    static constexpr int kNoConnectString = 634;
    static constexpr int kNoPrinterString = 126;

    explicit CAdditionalInfoPage(CRegApp &app) : WizardPage(app) {}
    int templateId() const override { return dialog::kAdditional; }
    void onInit(DialogView &view) override;
    void onCommand(DialogView &view, int controlId) override;
    // The close box asks, unless the program is closing the page itself.
    void onClose(DialogView &view) override;

    // The query text as Submit sends it (completed with every question).
    std::string queryText(const DialogView &view);

private:
    void collect(const DialogView &view);
    void submit(DialogView &view);
    void addBookmarks();
    void logOffline(const std::string &query);
    // Acts on the connection-error dialog's answer.
    void afterConnectionError(DialogView &view, int answer);
    void closeProgram(DialogView &view);

    CSurveyPanel survey_;
    CBookmarkPanel bookmarks_;
    bool closing_ = false;
};

}  // namespace wzd

#endif  // WZD_LOGIC_ADDITIONAL_PAGE_H
