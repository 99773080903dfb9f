// The panels of the Additional Information page: the survey (use type and
// the questions of the active set) and the bookmark boxes.
//
// Both sets' questions share the three combos. A question is active while
// its set is shown; it then reads its answer from its combo. On leaving,
// it keeps the text, code and value of the answer chosen, and an inactive
// question gives those.
#ifndef WZD_LOGIC_SURVEY_H
#define WZD_LOGIC_SURVEY_H

#include <string>
#include <vector>

#include "logic/brand_profile.h"
#include "logic/registration_data.h"
#include "logic/registry_store.h"
#include "logic/string_table.h"
#include "view/dialog_view.h"

namespace wzd {

class CSurveyQuestion {
public:
    CSurveyQuestion(const SurveyQuestionDef &definition, QuestionControls controls) : definition_(definition), controls_(controls) {}

    const SurveyQuestionDef &definition() const { return definition_; }
    bool active() const { return active_; }
    void remember(std::string text) { text_ = std::move(text); }

    // Fills the label and the combo (sorted by text, kKeptLast answers
    // after them) and selects the remembered answer.
    void activate(DialogView &view, const StringTable &strings);
    // Keeps the chosen answer and empties the combo.
    void deactivate(DialogView &view, const StringTable &strings);

    // The chosen answer's text (a blank when active and nothing is chosen),
    // code (a blank when nothing is chosen) and value (empty then).
    std::string text(const DialogView &view) const;
    std::string code(const DialogView &view, const StringTable &strings) const;
    std::string value(const DialogView &view, const StringTable &strings) const;

private:
    // The answer chosen: in the combo while active, else the one whose text
    // was kept; null for none.
    const CSurveyAnswer *chosen(const DialogView &view, const StringTable &strings) const;

    const SurveyQuestionDef &definition_;
    QuestionControls controls_;
    std::string text_;
    bool active_ = false;
};

class CSurveyPanel {
public:
    CSurveyPanel();

    // The use type and remembered answers come from the record, else from
    // the brand section of the registry.
    void fill(DialogView &view, const CRegistrationRecord &record, const RegistryStore &store,
              const StringTable &strings);
    // A use-type radio was clicked.
    void switchUseType(DialogView &view, int radio, const StringTable &strings);
    // The survey table ("q18" and every question's key with its text) and
    // the survey code table ("7518" and each active question's code with
    // its value; inactive questions' codes empty).
    void collect(const DialogView &view, CRegistrationRecord &record, const StringTable &strings) const;
    // "q18" and the active questions' texts into the brand section.
    bool save(const DialogView &view, RegistryStore &store) const;
    // "&q18=" and the use type, then per question "&" Home key "=" its code
    // (a blank unless the use type is HOME or HOBU), "&" Business key "="
    // its code (a blank unless BUSI); codes URL-encoded.
    std::string queryPart(const DialogView &view, const StringTable &strings) const;

    const UseTypeDef &useType() const { return survey::kUseTypes[useType_]; }

private:
    std::vector<CSurveyQuestion> &questions(SurveySet set) { return sets_[static_cast<int>(set)]; }
    const std::vector<CSurveyQuestion> &questions(SurveySet set) const { return sets_[static_cast<int>(set)]; }
    void showSet(DialogView &view, SurveySet set, const StringTable &strings);

    std::vector<CSurveyQuestion> sets_[2];
    std::size_t useType_ = survey::kBusinessUseType;
};

class CBookmarkPanel {
public:
    // The boxes get the titles of the brand's web sites and the record's
    // choices.
    void fill(DialogView &view, const CRegistrationRecord &record, const StringTable &strings) const;
    void collect(const DialogView &view, CRegistrationRecord &record) const;
};

}  // namespace wzd

#endif  // WZD_LOGIC_SURVEY_H
