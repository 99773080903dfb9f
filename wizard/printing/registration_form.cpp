#include "printing/registration_form.h"

namespace wzd {
namespace {

constexpr int kFaxIntro = 2118;
constexpr int kMailAfterFax = 2119;
constexpr int kMailIntro = 582;
constexpr int kEndOfForm = 2121;

class FormWriter {
public:
    void line(std::string value) { entries_.push_back({false, {}, std::move(value)}); }
    void field(const char *label, std::string value) { entries_.push_back({false, label, std::move(value)}); }
    void blank() { entries_.push_back({true, {}, {}}); }
    void survey(const CRegistrationRecord &record, std::initializer_list<const char *> codes) {
        for (const char *code : codes) field((std::string(code) + ":").c_str(), record.surveyCodes.get(code));
    }
    std::vector<FormEntry> take() { return std::move(entries_); }

private:
    std::vector<FormEntry> entries_;
};

void writeAddress(FormWriter &form, const FormSources &s) {
    if (s.address.faxOffered) {
        form.line(s.strings.text(kFaxIntro));
        form.line(s.address.faxNumber);
        form.blank();
    }
    form.line(s.strings.text(s.address.faxOffered ? kMailAfterFax : kMailIntro));
    for (const std::string &line : s.address.mailingLines) form.line(line);
    form.blank();
}

void writeContact(FormWriter &form, const KeyValueTable &p) {
    form.field("31:", p.get(key::kPrefix));
    form.field("32:", p.get(key::kFirstName));
    form.field("33:", p.get(key::kInitial));
    form.field("34:", p.get(key::kLastName));
    form.field("35:", p.get(key::kSuffix));
    form.field("51:", p.get(key::kAddress1));
    form.field("52:", p.get(key::kAddress2));
    form.field("53:", p.get(key::kCity));
    form.field("54:", p.get(key::kStateProvince));
    form.field("55:", p.get(key::kZip));
    form.field("56:", p.get(key::kCountry));
    form.field("43:", p.get(key::kJobTitle));
    form.field("44:", p.get(key::kCompany));
    form.field("61:", p.get(key::kPhone) + "   " + p.get(key::kExtension));
    form.field("64:", p.get(key::kEmail));
    form.blank();
}

}  // namespace

bool printable(const FormEntry &entry) {
    return entry.blankLine || entry.value.find_first_not_of(' ') != std::string::npos;
}

FormAddress countryAddress(const StringTable &strings, const CCountryProfile &country) {
    FormAddress address;
    address.faxOffered = country.entry().faxOffered != 0;
    address.faxNumber = std::string(country.registrationPhone(2));
    for (int id : country.entry().mailingAddress)
        if (id != 0) address.mailingLines.push_back(strings.text(id));
    return address;
}

std::vector<FormEntry> BuildRegistrationForm(const FormSources &s) {
    FormWriter form;
    const KeyValueTable &personal = s.record.personal;
    writeAddress(form, s);
    form.field("23:", s.products.products.get("prodName"));
    for (int i = 1; i <= s.products.productCount(); ++i)
        form.field("21:", s.products.products.get("prod" + std::to_string(i)));
    form.blank();
    writeContact(form, personal);
    form.field("36:", personal.get(key::kLanguageTag));
    if (s.products.sendSystemInfo) {
        form.field("7502:", s.products.products.get("q2"));
        form.field("7503:", s.products.products.get("q3"));
    }
    form.field("25:", "1");
    form.field("41:", personal.get(key::kQ10));
    form.field("37:", personal.get(key::kQ11));
    form.blank();
    form.field("7506:", personal.get(key::kFrenchCorrespondence));
    form.survey(s.record, {"7507", "7508", "7509", "7512"});
    form.field("7513:", personal.get(key::kClientNumber));
    form.field("7514:", s.versionText);
    if (s.products.sendSystemInfo) {
        form.field("7515:", s.systemInfo.manufacturer);
        form.field("7516:", s.systemInfo.model);
        form.field("7517:", s.systemInfo.serial);
    }
    form.survey(s.record, {"7518", "7519", "7520", "7521", "7523", "7524", "7525"});
    form.field("7526:", personal.get(key::kConsent));
    form.blank();
    form.line(s.strings.text(kEndOfForm));
    return form.take();
}

}  // namespace wzd
