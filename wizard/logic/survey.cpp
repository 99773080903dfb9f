#include "logic/survey.h"

#include <algorithm>

#include "logic/brand.h"
#include "logic/key_value_table.h"
#include "logic/options.h"

namespace wzd {
namespace {

const std::string kBrandSection(brand::kName);

constexpr SurveySet kSets[] = {SurveySet::Home, SurveySet::Business};

}  // namespace

void CSurveyQuestion::activate(DialogView &view, const StringTable &strings) {
    std::vector<ListItem> sorted, last;
    for (std::size_t i = 0; i < definition_.answers.size(); ++i) {
        const CSurveyAnswer &answer = definition_.answers[i];
        (answer.position == CSurveyAnswer::kKeptLast ? last : sorted)
            .push_back({strings.text(answer.stringId), static_cast<int>(i)});
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const ListItem &a, const ListItem &b) { return a.text < b.text; });
    sorted.insert(sorted.end(), last.begin(), last.end());
    view.setText(controls_.label, strings.text(definition_.labelString));
    view.setItems(controls_.combo, sorted);
    if (!text_.empty()) view.selectText(controls_.combo, text_);
    active_ = true;
}

void CSurveyQuestion::deactivate(DialogView &view, const StringTable &strings) {
    if (!active_) return;
    const CSurveyAnswer *answer = chosen(view, strings);
    text_ = answer != nullptr ? strings.text(answer->stringId) : std::string();
    view.setItems(controls_.combo, {});
    active_ = false;
}

const CSurveyAnswer *CSurveyQuestion::chosen(const DialogView &view, const StringTable &strings) const {
    if (active_) {
        const int index = view.selectedData(controls_.combo);
        return index >= 0 && static_cast<std::size_t>(index) < definition_.answers.size() ? &definition_.answers[index] : nullptr;
    }
    for (const CSurveyAnswer &answer : definition_.answers)
        if (!text_.empty() && strings.text(answer.stringId) == text_) return &answer;
    return nullptr;
}

std::string CSurveyQuestion::text(const DialogView &view) const {
    if (!active_) return text_;
    const std::string chosenText = view.selectedData(controls_.combo) >= 0 ? view.text(controls_.combo) : "";
    return chosenText.empty() ? " " : chosenText;
}

std::string CSurveyQuestion::code(const DialogView &view, const StringTable &strings) const {
    const CSurveyAnswer *answer = chosen(view, strings);
    return answer != nullptr ? std::string(answer->code) : " ";
}

std::string CSurveyQuestion::value(const DialogView &view, const StringTable &strings) const {
    const CSurveyAnswer *answer = chosen(view, strings);
    return answer != nullptr ? std::to_string(answer->value) : "";
}

CSurveyPanel::CSurveyPanel() {
    for (SurveySet set : kSets)
        for (int i = 0; i < survey::kQuestionCount; ++i)
            questions(set).emplace_back(surveyQuestion(set, i), survey::kQuestionControls[i]);
}

void CSurveyPanel::fill(DialogView &view, const CRegistrationRecord &record, const RegistryStore &store,
                        const StringTable &strings) {
    const auto stored = [&](const std::string &key) {
        const std::string text = record.survey.get(key);
        return text.empty() ? store.readString(kBrandSection, key) : text;
    };
    const std::string useType = stored(survey::kUseTypeKey);
    useType_ = survey::kBusinessUseType;
    for (std::size_t i = 0; i < survey::kUseTypes.size(); ++i) {
        if (optionIs(useType, survey::kUseTypes[i].text)) {
            useType_ = i;
            view.setChecked(survey::kUseTypes[i].radio, true);
        }
    }
    for (SurveySet set : kSets)
        for (CSurveyQuestion &question : questions(set)) question.remember(stored(std::string(question.definition().key)));
    showSet(view, this->useType().set, strings);
}

void CSurveyPanel::showSet(DialogView &view, SurveySet set, const StringTable &strings) {
    const SurveySet other = set == SurveySet::Home ? SurveySet::Business : SurveySet::Home;
    for (CSurveyQuestion &question : questions(other)) question.deactivate(view, strings);
    for (CSurveyQuestion &question : questions(set)) question.activate(view, strings);
}

void CSurveyPanel::switchUseType(DialogView &view, int radio, const StringTable &strings) {
    for (std::size_t i = 0; i < survey::kUseTypes.size(); ++i) {
        if (survey::kUseTypes[i].radio != radio) continue;
        if (survey::kUseTypes[i].set != useType().set) showSet(view, survey::kUseTypes[i].set, strings);
        useType_ = i;
    }
}

void CSurveyPanel::collect(const DialogView &view, CRegistrationRecord &record, const StringTable &strings) const {
    record.survey.set(survey::kUseTypeKey, std::string(useType().text));
    record.surveyCodes.set(survey::kUseTypeCode, std::string(useType().value));
    for (SurveySet set : kSets) {
        for (const CSurveyQuestion &question : questions(set)) {
            record.survey.set(question.definition().key, question.text(view));
            record.surveyCodes.set(question.definition().code, question.active() ? question.value(view, strings) : "");
        }
    }
}

bool CSurveyPanel::save(const DialogView &view, RegistryStore &store) const {
    bool saved = store.writeString(kBrandSection, survey::kUseTypeKey, std::string(useType().text));
    for (const CSurveyQuestion &question : questions(useType().set))
        saved &= store.writeString(kBrandSection, std::string(question.definition().key), question.text(view));
    return saved;
}

std::string CSurveyPanel::queryPart(const DialogView &view, const StringTable &strings) const {
    const bool home = useType().set == SurveySet::Home;
    std::string part = "&" + std::string(survey::kUseTypeKey) + "=" + std::string(useType().text);
    for (int i = 0; i < survey::kQuestionCount; ++i) {
        const CSurveyQuestion &homeQuestion = questions(SurveySet::Home)[i];
        const CSurveyQuestion &businessQuestion = questions(SurveySet::Business)[i];
        part += "&" + std::string(homeQuestion.definition().key) + "=" +
                UrlEncode(home ? homeQuestion.code(view, strings) : " ");
        part += "&" + std::string(businessQuestion.definition().key) + "=" +
                UrlEncode(home ? " " : businessQuestion.code(view, strings));
    }
    return part;
}

void CBookmarkPanel::fill(DialogView &view, const CRegistrationRecord &record, const StringTable &strings) const {
    for (std::size_t i = 0; i < survey::kBookmarks.size(); ++i) {
        view.setText(survey::kBookmarks[i].checkBox, strings.text(survey::kBookmarks[i].titleString));
        view.setChecked(survey::kBookmarks[i].checkBox, record.bookmarks[i]);
    }
}

void CBookmarkPanel::collect(const DialogView &view, CRegistrationRecord &record) const {
    for (std::size_t i = 0; i < survey::kBookmarks.size(); ++i)
        record.bookmarks[i] = view.checked(survey::kBookmarks[i].checkBox);
}

}  // namespace wzd
