// What one registration carries: the customer's record (kept in the settings
// store between runs), the products being registered, and the campaign the
// registration belongs to. Each lives once per run.
#ifndef WZD_LOGIC_REGISTRATION_DATA_H
#define WZD_LOGIC_REGISTRATION_DATA_H

#include <array>
#include <string>
#include <vector>

#include "logic/key_value_table.h"
#include "logic/product_config.h"
#include "logic/registry_store.h"
#include "logic/string_table.h"

namespace wzd {

// Keys of the record's personal table.
namespace key {
inline constexpr char kFirstName[] = "firstName";
inline constexpr char kInitial[] = "initial";
inline constexpr char kLastName[] = "lastName";
inline constexpr char kPrefix[] = "prefix";
inline constexpr char kSuffix[] = "suffix";
inline constexpr char kAddress1[] = "addr1";
inline constexpr char kAddress2[] = "addr2";
inline constexpr char kCity[] = "city";
inline constexpr char kZip[] = "zip";
inline constexpr char kStateProvince[] = "stateProv";
inline constexpr char kCountry[] = "country";
inline constexpr char kFrenchCorrespondence[] = "q6";
inline constexpr char kPhone[] = "phone";
inline constexpr char kExtension[] = "extension";
inline constexpr char kJobTitle[] = "jobTitle";
inline constexpr char kCompany[] = "company";
inline constexpr char kEmail[] = "email";
inline constexpr char kLanguageTag[] = "q1";
inline constexpr char kQ4[] = "q4";
inline constexpr char kQ10[] = "q10";
inline constexpr char kQ11[] = "q11";
inline constexpr char kConsent[] = "q26";
inline constexpr char kClientNumber[] = "q13";
}  // namespace key

// The value of "q6" when French correspondence is chosen.
inline constexpr char kFrenchCanadian[] = "fr_CA";

class CRegistrationRecord {
public:
    KeyValueTable personal;
    KeyValueTable survey;
    KeyValueTable surveyCodes;
    bool remindOnExit = true;       // the exit dialog's reminder box
    int connectionChoice = 0;       // the radio chosen in the connection-error dialog
    std::array<bool, 3> bookmarks{};

    // Reads the stored fields; "q10" and "q11" from the brand section. The
    // marketing consent starts ticked on every run (it is not stored).
    void load(const RegistryStore &store, const StringTable &strings);
    // Writes the stored fields; false when a write failed.
    bool save(RegistryStore &store) const;
};

class CProductData {
public:
    KeyValueTable products;    // "numOfProds", "prod1"..., "prodName", "q2", "q3"
    KeyValueTable systemInfo;  // "q15", "q16", "q17"
    bool sendSystemInfo = true;

    int productCount() const;
    // The product table, and the system information when it is sent.
    std::string serialize() const;
};

// Chooses the products to register: the command line's plain arguments for
// a suite, else the configuration's keys for the language, else its default
// key, else the placeholder product "NorvikLexNone" named "Unknown".
void buildProductList(CProductData &data, const CProductConfigFile *config,
                      const std::vector<std::string> &plainArguments, int languageId);

class CCampaignData {
public:
    KeyValueTable campaign;  // "campaign", "service", "method", "surveyId", "numOfQuestions"

    void fill(const StringTable &strings);
    std::string serialize() const { return campaign.serialize(); }
};

}  // namespace wzd

#endif  // WZD_LOGIC_REGISTRATION_DATA_H
