#include "logic/options.h"

#include <cctype>
#include <climits>
#include <string>

namespace wzd {
namespace {

std::string lowerCase(std::string_view text) {
    std::string out(text);
    for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

bool optionIs(std::string_view value, std::string_view word) { return lowerCase(value) == lowerCase(word); }

int toInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT_MAX) return negative ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(negative ? -value : value);
}

void CRegCommandLineInfo::ParseParam(std::string_view parameter, bool isFlag) {
    if (!isFlag) {
        options_.plainArguments.emplace_back(parameter);
        return;
    }
    const std::size_t equals = parameter.find('=');
    if (equals != std::string_view::npos) {
        const std::string name = lowerCase(parameter.substr(0, equals));
        std::string value = lowerCase(parameter.substr(equals + 1));
        struct Slot {
            const char *name;
            std::string WizardOptions::*field;
        };
        // In the order the names are matched.
        static const Slot kSlots[] = {
            {"lang", &WizardOptions::lang},
            {"debug", &WizardOptions::debug},
            {"connect", &WizardOptions::connect},
            {"timeout", &WizardOptions::timeout},
            {"splashdelay", &WizardOptions::splashdelay},
            {"thankyou", &WizardOptions::thankyou},
            {"javaconnect", &WizardOptions::javaconnect},
            {"registerlater", &WizardOptions::registerLater},
            {"regressiontest", &WizardOptions::regressionTest},
            {"cleanregistry", &WizardOptions::cleanRegistry},
        };
        for (const Slot &slot : kSlots) {
            if (name == slot.name) {
                options_.*slot.field = std::move(value);
                return;
            }
        }
    }
    log_.line("Unknown Parameter: " + std::string(parameter));
}

void CRegCommandLineInfo::parseArguments(const std::vector<std::string> &arguments) {
    for (const std::string &argument : arguments) {
        const bool isFlag = !argument.empty() && (argument[0] == '-' || argument[0] == '/');
        ParseParam(isFlag ? std::string_view(argument).substr(1) : std::string_view(argument), isFlag);
    }
}

}  // namespace wzd
