#include "platform/posix/posix_locale.h"

#include <gtest/gtest.h>

#include "testing/scratch.h"

namespace wzd {
namespace {

TEST(WindowsLocaleName, NamesLanguageAndCountryFromTheirCodes) {
    const std::pair<const char *, const char *> cases[] = {
        {"de_AT.UTF-8", "German_Austria.65001"},
        {"en_US.UTF-8", "English_United States.65001"},
        {"pt_BR.utf8", "Portuguese_Brazil.65001"},
        {"zh_TW.BIG5", "Chinese_Taiwan.950"},
        {"zh_CN.UTF-8", "Chinese_People's Republic of China.65001"},
        {"fr_CA", "French_Canada"},
        {"de_DE.ISO-8859-15@euro", "German_Germany.28605"},
        {"nb_NO.UTF-8", "Norwegian_Norway.65001"},
        {"fr", "French"},
        {"fr_XK.UTF-8", "French_XK.65001"},  // country not in the table
        {"xx_YY.UTF-8", "xx_YY.UTF-8"},       // language not in the table
        {"C", "C"},
        {"C.UTF-8", "C"},
        {"POSIX", "C"},
        {"", "C"},
    };
    for (const auto &[posix, expected] : cases) EXPECT_EQ(windowsLocaleName(posix), expected) << posix;
}

TEST(UserLocaleName, TakesTheFirstSetOfLcAllLcMessagesLang) {
    testing::ScopedEnv all("LC_ALL", std::nullopt);
    testing::ScopedEnv messages("LC_MESSAGES", "");
    testing::ScopedEnv lang("LANG", "de_AT.UTF-8");
    EXPECT_EQ(userLocaleName(), "de_AT.UTF-8");
    testing::ScopedEnv messagesSet("LC_MESSAGES", "fr_CA.UTF-8");
    EXPECT_EQ(userLocaleName(), "fr_CA.UTF-8");
    testing::ScopedEnv allSet("LC_ALL", "ja_JP.EUC-JP");
    EXPECT_EQ(userLocaleName(), "ja_JP.EUC-JP");
}

TEST(PosixLocale, ARefusedNameLeavesTheLocaleUnchanged) {
    PosixLocale locale;
    EXPECT_FALSE(locale.useNamed("french"));
    EXPECT_EQ(locale.currentName(), "C");
    EXPECT_TRUE(locale.useNamed("C"));
    EXPECT_EQ(locale.currentName(), "C");
}

}  // namespace
}  // namespace wzd
