#include "logic/product_config.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "logic/language_table.h"

namespace wzd {
namespace {

constexpr std::string_view kDefaultMarker = "#default";
constexpr std::string_view kBlanks = " \t\r";

std::string_view trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::vector<std::string> splitAtBlanks(std::string_view text) {
    std::vector<std::string> words;
    for (std::size_t i = text.find_first_not_of(kBlanks); i != std::string_view::npos;
         i = text.find_first_not_of(kBlanks, i)) {
        const std::size_t end = text.find_first_of(kBlanks, i);
        words.emplace_back(text.substr(i, end - i));
        i = end;
    }
    return words;
}

std::string upperCase(std::string_view text) {
    std::string out(text);
    for (char &c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// "lang", a blank, the three-letter code, ":" and the keys.
void CProductConfigFile::readLanguageLine(std::string_view line) {
    constexpr std::size_t kCodeAt = 5, kCodeLength = 3, kKeysAt = kCodeAt + kCodeLength + 1;
    if (line.size() < kKeysAt || line[4] != ' ' || line[kKeysAt - 1] != ':') return;
    const int id = LanguageIdForName(line.substr(kCodeAt, kCodeLength));
    for (std::string &key : splitAtBlanks(line.substr(kKeysAt))) {
        if (defaultKey_.empty() && key != kDefaultMarker) {
            if (firstKey_.empty()) firstKey_ = key;
            if (englishKey_.empty() && id == language::kEnglish) englishKey_ = key;
        }
        lists_[id].push_back(std::move(key));
    }
}

void CProductConfigFile::finish() {
    if (defaultKey_.empty()) defaultKey_ = !englishKey_.empty() ? englishKey_ : firstKey_;
    for (auto it = lists_.begin(); it != lists_.end();) {
        std::vector<std::string> &keys = it->second;
        if (!keys.empty() && keys.front() == kDefaultMarker) {
            if (defaultKey_.empty()) {
                it = lists_.erase(it);
                continue;
            }
            keys.front() = defaultKey_;
        }
        ++it;
    }
}

CProductConfigFile CProductConfigFile::parse(std::string_view text) {
    struct Field {
        std::string_view start;
        std::string CProductConfigFile::*value;
    };
    static const Field kFields[] = {
        {"wzdVersion:", &CProductConfigFile::version_},
        {"dateOfFileCreation:", &CProductConfigFile::creationDate_},
        {"productName:", &CProductConfigFile::productName_},
        {"productType:", &CProductConfigFile::productType_},
        {"partNumber:", &CProductConfigFile::defaultKey_},
    };
    CProductConfigFile config;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.starts_with("lang")) {
            config.readLanguageLine(line);
            continue;
        }
        for (const Field &field : kFields)
            if (line.starts_with(field.start)) config.*field.value = trim(line.substr(field.start.size()));
    }
    config.productType_ = upperCase(config.productType_);
    config.finish();
    return config;
}

std::optional<CProductConfigFile> CProductConfigFile::open(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str());
}

int CProductConfigFile::keyCount(int languageId) const {
    const auto it = lists_.find(languageId);
    return it != lists_.end() ? static_cast<int>(it->second.size()) : 0;
}

std::string CProductConfigFile::key(int languageId, int i) const {
    const auto it = lists_.find(languageId);
    if (it == lists_.end()) return defaultKey_;
    return i >= 0 && i < static_cast<int>(it->second.size()) ? it->second[static_cast<std::size_t>(i)]
                                                              : std::string();
}

}  // namespace wzd
