#include "logic/contact_page.h"

#include <algorithm>
#include <utility>

#include "logic/brand.h"

namespace wzd {
namespace {

// Record key and control of every text field.
constexpr std::pair<const char *, int> kTextFields[] = {
    {key::kFirstName, contact::kFirstName}, {key::kInitial, contact::kInitial},
    {key::kLastName, contact::kLastName},   {key::kAddress2, contact::kPostOfficeBox},
    {key::kAddress1, contact::kStreet},     {key::kCity, contact::kCity},
    {key::kZip, contact::kPostalCode},      {key::kPhone, contact::kPhone},
    {key::kExtension, contact::kExtension}, {key::kJobTitle, contact::kJobTitle},
    {key::kCompany, contact::kCompany},     {key::kEmail, contact::kEmail},
};

// Controls shown by a language flag (their labels follow them).
constexpr std::pair<int, LanguageFlag> kFlaggedFields[] = {
    {contact::kPrefix, LanguageFlag::Prefix},           {contact::kFirstName, LanguageFlag::FirstName},
    {contact::kInitial, LanguageFlag::Initial},         {contact::kSuffix, LanguageFlag::Suffix},
    {contact::kJobTitle, LanguageFlag::JobTitle},       {contact::kCompany, LanguageFlag::Company},
    {contact::kPostOfficeBox, LanguageFlag::PostOfficeBox}, {contact::kStreet, LanguageFlag::Street},
    {contact::kCity, LanguageFlag::City},               {contact::kPostalCode, LanguageFlag::PostalCode},
    {contact::kCountry, LanguageFlag::Country},         {contact::kPhone, LanguageFlag::Phone},
    {contact::kExtension, LanguageFlag::Extension},
};

constexpr int kPrefixStrings = 172, kPrefixCount = 5;
constexpr int kSuffixStrings = 177, kSuffixCount = 10;
constexpr int kConsentGiven = 558, kConsentRefused = 559;
constexpr int kQ10String = 560, kQ11String = 559, kQ4String = 561;

// Strings `first`...`first + count - 1` as list items numbered by position;
// empty and single-blank strings are left out, except the first when
// `keepFirstBlank`.
std::vector<ListItem> stringItems(const StringTable &strings, int first, int count, bool keepFirstBlank) {
    std::vector<ListItem> items;
    for (int i = 0; i < count; ++i) {
        const std::string text = strings.text(first + i);
        if ((text.empty() || text == " ") && !(keepFirstBlank && i == 0)) continue;
        items.push_back({text, i});
    }
    return items;
}

void sortByText(std::vector<ListItem> &items) {
    std::stable_sort(items.begin(), items.end(), [](const ListItem &a, const ListItem &b) { return a.text < b.text; });
}

void showWithLabel(DialogView &view, int id, bool visible) {
    view.show(id, visible);
    view.show(id + contact::kLabelOffset, visible);
}

}  // namespace

CheckContext CContactPage::context() {
    return CheckContext{app_.languageProfile(), app_.languageProfile().languageTag(app_.LocaleCountry().index()),
                        app_.strings()};
}

bool CContactPage::frenchOffered(int country) const {
    return country == country::kCanada && app_.languageProfile().shows(LanguageFlag::FrenchCorrespondence) &&
           brand::kOffersFrenchCorrespondence;
}

int CContactPage::chosenCountry(const DialogView &view) {
    const int index = view.selectedData(contact::kCountry);
    return index >= 0 ? index : app_.LocaleCountry().index();
}

ContactForm CContactPage::readForm(const DialogView &view) const {
    ContactForm form;
    form.prefix = view.text(contact::kPrefix);
    form.firstName = view.text(contact::kFirstName);
    form.initial = view.text(contact::kInitial);
    form.lastName = view.text(contact::kLastName);
    form.suffix = view.text(contact::kSuffix);
    form.poBox = view.text(contact::kPostOfficeBox);
    form.street = view.text(contact::kStreet);
    form.city = view.text(contact::kCity);
    form.postalCode = view.text(contact::kPostalCode);
    form.phone = view.text(contact::kPhone);
    form.extension = view.text(contact::kExtension);
    form.jobTitle = view.text(contact::kJobTitle);
    form.company = view.text(contact::kCompany);
    form.email = view.text(contact::kEmail);
    form.stateChosen = view.selectedData(contact::kState) >= 0;
    form.countryChosen = view.selectedData(contact::kCountry) >= 0;
    return form;
}

void CContactPage::showFields(DialogView &view) {
    for (const auto &[id, flag] : kFlaggedFields) showWithLabel(view, id, app_.languageProfile().shows(flag));
    view.show(contact::kLastName, app_.languageProfile().shows(LanguageFlag::LastName));  // its label stays
    view.show(contact::kPrivacy, brand::kOffersPrivacyStatement);
}

void CContactPage::fillLists(DialogView &view) {
    const StringTable &strings = app_.strings();
    view.setItems(contact::kPrefix, stringItems(strings, kPrefixStrings, kPrefixCount, false));
    view.setItems(contact::kSuffix, stringItems(strings, kSuffixStrings, kSuffixCount, true));
    std::vector<ListItem> countries;
    for (int i = 0; i < country::kCount; ++i) {
        const std::string name = CountryName(strings, i);
        if (!isBlank(name)) countries.push_back({name, i});
    }
    sortByText(countries);
    view.setItems(contact::kCountry, countries);
}

void CContactPage::onInit(DialogView &view) {
    WizardPage::onInit(view);
    const CRegistrationRecord &record = app_.record();
    showFields(view);
    fillLists(view);
    for (const auto &[name, id] : kTextFields) view.setText(id, record.personal.get(name));
    view.selectText(contact::kPrefix, record.personal.get(key::kPrefix));
    view.selectText(contact::kSuffix, record.personal.get(key::kSuffix));
    const int stored = countryIndexForCode(record.personal.get(key::kCountry));
    const int country = stored >= 0 ? stored : app_.LocaleCountry().index();
    view.selectText(contact::kCountry, CountryName(app_.strings(), country));
    countryChanged(view);
    const CCountryProfile profile(country);
    for (int i = 0; i < profile.stateCount(); ++i)
        if (profile.stateCode(i) == record.personal.get(key::kStateProvince))
            view.selectText(contact::kState, profile.stateName(app_.strings(), i));
    if (frenchOffered(country))
        view.setChecked(contact::kFrench, record.personal.get(key::kFrenchCorrespondence) == kFrenchCanadian);
    view.setChecked(contact::kConsent, true);
}

void CContactPage::countryChanged(DialogView &view) {
    const int country = chosenCountry(view);
    const bool states = app_.languageProfile().stateListApplies(country);
    showWithLabel(view, contact::kState, states);
    if (states) {
        const CCountryProfile profile(country);
        std::vector<ListItem> items;
        for (int i = 0; i < profile.stateCount(); ++i) {
            const std::string name = profile.stateName(app_.strings(), i);
            if (!isBlank(name)) items.push_back({name, i});
        }
        if (context().languageTag != "JPN") sortByText(items);
        view.setItems(contact::kState, items);
    }
    const bool french = frenchOffered(country);
    view.show(contact::kFrench, french);
    view.enable(contact::kFrench, french);
    if (!french) view.setChecked(contact::kFrench, false);
}

void CContactPage::checkWhileTyping(DialogView &view, int controlId) {
    const std::string text = view.text(controlId);
    const StringTable &strings = app_.strings();
    try {
        if (controlId == contact::kPostalCode) postalCodeAccepted_ = false;
        if (controlId == contact::kEmail) emailDeclined_ = false;
        if (hasForbiddenCharacter(text)) throw CRegException(strings, 125, controlId);
        if ((controlId == contact::kFirstName || controlId == contact::kLastName) && hasDigit(text))
            throw CRegException(strings, 133, controlId);
        if (controlId == contact::kPhone || controlId == contact::kExtension) {
            phoneAccepted_ = false;
            try {
                CheckPhone(app_.LocaleCountry(), readForm(view), false, context());
            } catch (const CRegException &error) {
                if (error.id() == 935) throw CRegException(strings, 935, controlId);
            }
        }
    } catch (const CRegException &error) {
        app_.report(error);
        view.focus(controlId);
    }
}

void CContactPage::onChange(DialogView &view, int controlId) {
    if (controlId == contact::kCountry) {
        countryChanged(view);
        return;
    }
    for (const auto &[name, id] : kTextFields)
        if (id == controlId) checkWhileTyping(view, controlId);
}

void CContactPage::runChecks(const DialogView &view) {
    const ContactForm form = readForm(view);
    const int country = chosenCountry(view);
    const CCountryProfile profile(country);
    const CheckContext checks = context();
    CheckName(form, checks);
    CheckAddress(profile, form, postalCodeAccepted_, checks);
    CheckPhone(profile, form, phoneAccepted_, checks);
    for (const auto &[text, id] : {std::pair{form.jobTitle, contact::kJobTitle}, std::pair{form.company, contact::kCompany}})
        if (hasForbiddenCharacter(text)) throw CRegException(app_.strings(), 125, id);
    if (!emailDeclined_) CheckEmail(form, app_.strings());
}

bool CContactPage::checkAll(DialogView &view) {
    for (;;) {
        try {
            runChecks(view);
            return true;
        } catch (const CRegException &error) {
            const bool yes = app_.report(error) == kAnswerYes;
            bool *accepted = nullptr;
            switch (error.id()) {
            case 136:
            case 602:
            case 603: accepted = &postalCodeAccepted_; break;
            case 601: accepted = &phoneAccepted_; break;
            case 115:
            case 124: accepted = &emailDeclined_; break;
            default: break;
            }
            if (accepted != nullptr && !yes) {
                *accepted = true;
                continue;
            }
            if (error.focus() != 0) view.focus(error.focus());
            return false;
        }
    }
}

void CContactPage::writeRecord(const DialogView &view) {
    KeyValueTable &personal = app_.record().personal;
    const StringTable &strings = app_.strings();
    const int country = chosenCountry(view);
    const CCountryProfile profile(country);
    for (const auto &[name, id] : kTextFields) personal.set(name, view.text(id));
    personal.set(key::kSuffix, view.text(contact::kSuffix));
    personal.set(key::kPrefix, view.text(contact::kPrefix));
    personal.set(key::kCountry, std::string(profile.code()));
    personal.set(key::kFrenchCorrespondence, view.checked(contact::kFrench) ? kFrenchCanadian : "");
    personal.set(key::kLanguageTag, context().languageTag);
    const int state = app_.languageProfile().stateListApplies(country) ? view.selectedData(contact::kState) : -1;
    personal.set(key::kStateProvince, state >= 0 ? std::string(profile.stateCode(state)) : std::string());
    personal.set(key::kQ10, strings.text(kQ10String));
    personal.set(key::kConsent, strings.text(view.checked(contact::kConsent) ? kConsentGiven : kConsentRefused));
    personal.set(key::kQ11, strings.text(kQ11String));
    personal.set(key::kQ4, strings.text(kQ4String));
}

void CContactPage::onCommand(DialogView &view, int controlId) {
    switch (controlId) {
    case contact::kNext:
        if (!checkAll(view)) return;
        writeRecord(view);
        view.end(dialog::kSystemInfo);
        break;
    case contact::kBack: view.end(dialog::kSplash); break;
    case contact::kExit: confirmExit(view); break;
    case contact::kPrivacy: {
        CPrivacyDlg privacy(app_);
        view.windows().runModal(privacy);
        break;
    }
    default: break;
    }
}

}  // namespace wzd
