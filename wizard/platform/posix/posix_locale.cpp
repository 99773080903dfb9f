#include "platform/posix/posix_locale.h"

#include <clocale>
#include <cstdlib>
#include <utility>

namespace wzd {
namespace {

using NamePair = std::pair<std::string_view, std::string_view>;

constexpr NamePair kLanguages[] = {
    {"cs", "Czech"},      {"da", "Danish"},     {"de", "German"},    {"el", "Greek"},
    {"en", "English"},    {"es", "Spanish"},    {"fi", "Finnish"},   {"fr", "French"},
    {"hu", "Hungarian"},  {"is", "Icelandic"},  {"it", "Italian"},   {"ja", "Japanese"},
    {"ko", "Korean"},     {"nb", "Norwegian"},  {"nl", "Dutch"},     {"nn", "Norwegian"},
    {"no", "Norwegian"},  {"pl", "Polish"},     {"pt", "Portuguese"}, {"ru", "Russian"},
    {"sk", "Slovak"},     {"sv", "Swedish"},    {"th", "Thai"},      {"tr", "Turkish"},
    {"zh", "Chinese"},
};

constexpr NamePair kCountries[] = {
    {"AT", "Austria"},       {"AU", "Australia"},   {"BE", "Belgium"},
    {"BR", "Brazil"},        {"CA", "Canada"},      {"CH", "Switzerland"},
    {"CN", "People's Republic of China"},           {"CZ", "Czech Republic"},
    {"DE", "Germany"},       {"DK", "Denmark"},     {"ES", "Spain"},
    {"FI", "Finland"},       {"FR", "France"},      {"GB", "United Kingdom"},
    {"GR", "Greece"},        {"HK", "Hong Kong"},   {"HU", "Hungary"},
    {"IE", "Ireland"},       {"IS", "Iceland"},     {"IT", "Italy"},
    {"JP", "Japan"},         {"KR", "Korea"},       {"LU", "Luxembourg"},
    {"MX", "Mexico"},        {"NL", "Netherlands"}, {"NO", "Norway"},
    {"NZ", "New Zealand"},   {"PL", "Poland"},      {"PT", "Portugal"},
    {"RU", "Russia"},        {"SE", "Sweden"},      {"SG", "Singapore"},
    {"SK", "Slovak"},        {"TH", "Thailand"},    {"TR", "Turkey"},
    {"TW", "Taiwan"},        {"US", "United States"},
};

// Code pages by character set name, as the C library spells them.
constexpr NamePair kCodePages[] = {
    {"UTF-8", "65001"},     {"utf8", "65001"},      {"ISO-8859-1", "28591"},
    {"ISO-8859-15", "28605"}, {"EUC-JP", "20932"},  {"GB2312", "936"},
    {"BIG5", "950"},        {"EUC-KR", "51949"},
};

template <std::size_t N>
std::string_view lookUp(const NamePair (&table)[N], std::string_view code) {
    for (const auto &[from, to] : table)
        if (from == code) return to;
    return {};
}

}  // namespace

std::string windowsLocaleName(std::string_view posixName) {
    posixName = posixName.substr(0, posixName.find('@'));
    if (posixName.empty() || posixName == "C" || posixName == "POSIX" || posixName.starts_with("C."))
        return "C";
    const std::size_t dot = posixName.find('.');
    const std::string_view base = posixName.substr(0, dot);
    const std::size_t underscore = base.find('_');
    const std::string_view language = lookUp(kLanguages, base.substr(0, underscore));
    if (language.empty()) return std::string(posixName);
    std::string name(language);
    if (underscore != std::string_view::npos) {
        const std::string_view code = base.substr(underscore + 1);
        const std::string_view country = lookUp(kCountries, code);
        name += "_" + std::string(country.empty() ? code : country);
    }
    if (dot != std::string_view::npos) {
        const std::string_view charset = posixName.substr(dot + 1);
        const std::string_view page = lookUp(kCodePages, charset);
        name += "." + std::string(page.empty() ? charset : page);
    }
    return name;
}

std::string userLocaleName() {
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') return value;
    }
    return "C";
}

std::string PosixLocale::useUserDefault() {
    std::setlocale(LC_ALL, "");
    current_ = windowsLocaleName(userLocaleName());
    return current_;
}

bool PosixLocale::useNamed(const std::string &name) {
    const char *set = std::setlocale(LC_ALL, name.c_str());
    if (set == nullptr) return false;
    current_ = windowsLocaleName(set);
    return true;
}

}  // namespace wzd
