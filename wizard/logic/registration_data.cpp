#include "logic/registration_data.h"

#include "logic/brand.h"
#include "logic/options.h"

namespace wzd {
namespace {

// Personal fields kept in the "General" section, as text.
constexpr const char *kGeneralTexts[] = {
    key::kFirstName, key::kInitial, key::kLastName, key::kPrefix,   key::kSuffix,
    key::kAddress1,  key::kAddress2, key::kCity,    key::kZip,      key::kStateProvince,
    key::kCountry,   key::kPhone,   key::kExtension, key::kJobTitle, key::kCompany,
    key::kEmail,
};
constexpr const char *kBrandTexts[] = {key::kQ10, key::kQ11};

constexpr int kConsentGiven = 558;

const std::string &brandSection() {
    static const std::string section(brand::kName);
    return section;
}

}  // namespace

void CRegistrationRecord::load(const RegistryStore &store, const StringTable &strings) {
    for (const char *name : kGeneralTexts) personal.set(name, store.readString(kGeneralSection, name));
    personal.set(key::kFrenchCorrespondence,
                 store.readInteger(kGeneralSection, key::kFrenchCorrespondence) == 1 ? kFrenchCanadian : "");
    for (const char *name : kBrandTexts) personal.set(name, store.readString(brandSection(), name));
    personal.set(key::kClientNumber, store.readString(kGeneralSection, key::kClientNumber));
    personal.set(key::kConsent, strings.text(kConsentGiven));
}

bool CRegistrationRecord::save(RegistryStore &store) const {
    bool saved = true;
    for (const char *name : kGeneralTexts) saved &= store.writeString(kGeneralSection, name, personal.get(name));
    saved &= store.writeInteger(kGeneralSection, key::kFrenchCorrespondence,
                                personal.get(key::kFrenchCorrespondence) == kFrenchCanadian ? 1 : 0);
    for (const char *name : kBrandTexts) saved &= store.writeString(brandSection(), name, personal.get(name));
    saved &= store.writeString(kGeneralSection, key::kClientNumber, personal.get(key::kClientNumber));
    return saved;
}

int CProductData::productCount() const { return toInteger(products.get("numOfProds")); }

std::string CProductData::serialize() const {
    std::string out = products.serialize();
    if (sendSystemInfo && !systemInfo.entries().empty()) out += "&" + systemInfo.serialize();
    return out;
}

void buildProductList(CProductData &data, const CProductConfigFile *config,
                      const std::vector<std::string> &plainArguments, int languageId) {
    KeyValueTable &products = data.products;
    if (config != nullptr && config->productType() == "SUITE") {
        products.set("prodName", config->productName());
        products.set("numOfProds", std::to_string(plainArguments.size()));
        for (std::size_t i = 0; i < plainArguments.size(); ++i)
            products.set("prod" + std::to_string(i + 1), plainArguments[i]);
    }
    if (config != nullptr && data.productCount() == 0) {
        products.set("prodName", config->productName());
        const int count = config->keyCount(languageId);
        if (count > 0) {
            products.set("numOfProds", std::to_string(count));
            for (int i = 0; i < count; ++i) products.set("prod" + std::to_string(i + 1), config->key(languageId, i));
        } else if (config->defaultKey().find_first_not_of(' ') != std::string::npos) {
            products.set("numOfProds", "1");
            products.set("prod1", config->defaultKey());
        }
    }
    if (data.productCount() == 0) {
        products.set("numOfProds", "1");
        products.set("prod1", "NorvikLexNone");
        products.set("prodName", "Unknown");
    }
}

void CCampaignData::fill(const StringTable &strings) {
    campaign.set("campaign", strings.text(553));
    campaign.set("service", strings.text(554));
    campaign.set("method", strings.text(555));
    campaign.set("surveyId", strings.text(556));
    campaign.set("numOfQuestions", strings.text(557));
}

}  // namespace wzd
