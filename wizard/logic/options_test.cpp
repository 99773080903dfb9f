#include "logic/options.h"

#include <sstream>

#include <gtest/gtest.h>

namespace wzd {
namespace {

struct ParseCase {
    std::vector<std::string> arguments;
    std::string WizardOptions::*field;
    std::string expected;
    std::string log;
};

TEST(CommandLine, StoresValuesLowerCasedAndLogsUnknownParameters) {
    const ParseCase cases[] = {
        {{"-connect=DirectIP"}, &WizardOptions::connect, "directip", ""},
        {{"-lang=FRENCH"}, &WizardOptions::lang, "french", ""},
        {{"/timeout=10"}, &WizardOptions::timeout, "10", ""},
        {{"-TimeOut=10"}, &WizardOptions::timeout, "10", ""},
        {{"-timeout=10", "-timeout=20"}, &WizardOptions::timeout, "20", ""},
        {{"-registerLater=NO"}, &WizardOptions::registerLater, "no", ""},
        {{"-regressiontest=Yes"}, &WizardOptions::regressionTest, "yes", ""},
        {{"-cleanRegistry=RETRY"}, &WizardOptions::cleanRegistry, "retry", ""},
        {{"-splashdelay=0"}, &WizardOptions::splashdelay, "0", ""},
        {{"-thankyou=yes", "-javaconnect=yes"}, &WizardOptions::javaconnect, "yes", ""},
        {{"-debug=On"}, &WizardOptions::debug, "on", ""},
        {{"-lang=de=AT"}, &WizardOptions::lang, "de=at", ""},
        {{"-verbose"}, &WizardOptions::timeout, "45", "Unknown Parameter: verbose\n"},
        {{"-colour=red"}, &WizardOptions::lang, "NotSpecified", "Unknown Parameter: colour=red\n"},
        {{"/=x"}, &WizardOptions::connect, "Yes", "Unknown Parameter: =x\n"},
        {{"-"}, &WizardOptions::connect, "Yes", "Unknown Parameter: \n"},
    };
    for (const ParseCase &c : cases) {
        std::ostringstream out;
        Log log(out);
        CRegCommandLineInfo info(log);
        info.parseArguments(c.arguments);
        EXPECT_EQ(info.options().*c.field, c.expected) << c.arguments[0];
        EXPECT_EQ(out.str(), c.log) << c.arguments[0];
        EXPECT_TRUE(info.options().plainArguments.empty());
    }
}

TEST(CommandLine, ArgumentsWithoutDashOrSlashAreProductKeysInOrder) {
    std::ostringstream out;
    Log log(out);
    CRegCommandLineInfo info(log);
    info.parseArguments({"timeout=10", "-connect=no", "KEY-2", ""});
    EXPECT_EQ(info.options().timeout, "45");
    EXPECT_EQ(info.options().connect, "no");
    EXPECT_EQ(info.options().plainArguments, (std::vector<std::string>{"timeout=10", "KEY-2", ""}));
    EXPECT_EQ(out.str(), "");
}

TEST(OptionValues, CompareWithoutCaseAndConvertLikeAtoi) {
    EXPECT_TRUE(optionIs("NotSpecified", "notspecified"));
    EXPECT_TRUE(optionIs("retry", "RETRY"));
    EXPECT_FALSE(optionIs("yes ", "yes"));
    const std::pair<const char *, int> numbers[] = {
        {"45", 45}, {" 7", 7}, {"10s", 10}, {"abc", 0}, {"", 0}, {"-3", -3}, {"+2", 2}, {"99999999999", 2147483647},
    };
    for (const auto &[text, value] : numbers) EXPECT_EQ(toInteger(text), value) << text;
}

}  // namespace
}  // namespace wzd
