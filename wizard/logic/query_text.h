// The registration as the query text of the request to the registration
// server, and the version text it carries.
#ifndef WZD_LOGIC_QUERY_TEXT_H
#define WZD_LOGIC_QUERY_TEXT_H

#include <string>

#include "logic/options.h"
#include "logic/registration_data.h"

namespace wzd {

// The number of questions the query always carries (string 557).
inline constexpr int kQuestionCountString = 557;

// String 562, the brand name, a blank and the program's file name without
// extension; "WZD Regression Test Version" in regression-test runs.
std::string versionText(const WizardOptions &options, const StringTable &strings, const std::string &programName);

// In this order: the personal table, "&q14=" and the encoded version text,
// "&" and the product data, "&" and the campaign, then `surveyPart` (which
// starts with "&" when not empty). Not yet completed.
std::string buildQueryText(const CRegistrationRecord &record, const std::string &version,
                           const CProductData &products, const CCampaignData &campaign,
                           const std::string &surveyPart);

// Appends "&qN=%20", in increasing N, for every N from 1 to `questionCount`
// that no "qN=" pair of the text names.
std::string completeQuestions(std::string query, int questionCount);

}  // namespace wzd

#endif  // WZD_LOGIC_QUERY_TEXT_H
