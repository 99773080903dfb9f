#include "logic/query_text.h"

#include <set>

#include "logic/brand.h"

namespace wzd {

std::string versionText(const WizardOptions &options, const StringTable &strings, const std::string &programName) {
    if (optionIs(options.regressionTest, "yes")) return "WZD Regression Test Version";
    const std::string name = programName.substr(0, programName.rfind('.'));
    return strings.text(562) + std::string(brand::kName) + " " + name;
}

std::string buildQueryText(const CRegistrationRecord &record, const std::string &version,
                           const CProductData &products, const CCampaignData &campaign,
                           const std::string &surveyPart) {
    return record.personal.serialize() + "&q14=" + UrlEncode(version) + "&" + products.serialize() + "&" +
           campaign.serialize() + surveyPart;
}

std::string completeQuestions(std::string query, int questionCount) {
    std::set<int> present;
    for (std::size_t start = 0; start <= query.size();) {
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string_view pair(query.data() + start, end - start);
        const std::string_view name = pair.substr(0, pair.find('='));
        if (name.starts_with('q')) present.insert(toInteger(name.substr(1)));
        start = end + 1;
    }
    for (int n = 1; n <= questionCount; ++n)
        if (!present.count(n)) query += "&q" + std::to_string(n) + "=" + UrlEncode(" ");
    return query;
}

}  // namespace wzd
