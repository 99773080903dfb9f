// The command-line options of one run and their parser. A flag argument
// starts with "-" or "/" and has the form name=value; the value is kept in
// lower case and the name is matched without regard to case. Any other
// argument is a plain argument (a product key for a suite product).
#ifndef WZD_LOGIC_OPTIONS_H
#define WZD_LOGIC_OPTIONS_H

#include <string>
#include <string_view>
#include <vector>

#include "logic/log.h"

namespace wzd {

struct WizardOptions {
    std::string lang = "NotSpecified";
    std::string debug = "No";
    std::string connect = "Yes";
    std::string timeout = "45";
    std::string splashdelay = "6";
    std::string thankyou = "No";
    std::string javaconnect = "No";
    std::string registerLater = "Yes";
    std::string regressionTest = "No";
    std::string cleanRegistry = "No";
    std::vector<std::string> plainArguments;
};

// The parameter handler: called once per argument, `parameter` without the
// leading "-" or "/" of a flag. A flag without "=" or with an unknown name
// writes the log line "Unknown Parameter: " followed by `parameter`.
class CRegCommandLineInfo {
public:
    explicit CRegCommandLineInfo(Log &log) : log_(log) {}

    void ParseParam(std::string_view parameter, bool isFlag);

    // Every argument after the program name, in order.
    void parseArguments(const std::vector<std::string> &arguments);

    const WizardOptions &options() const { return options_; }

private:
    WizardOptions options_;
    Log &log_;
};

// Case-insensitive comparison of an option value with a word ("yes", "no",
// "retry", ...).
bool optionIs(std::string_view value, std::string_view word);

// A plain string-to-integer conversion: optional blanks and sign, then the
// leading decimal digits; 0 when there are none.
int toInteger(std::string_view text);

}  // namespace wzd

#endif  // WZD_LOGIC_OPTIONS_H
