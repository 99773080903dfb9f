#include "logic/client_number.h"

#include <gtest/gtest.h>

#include "platform/program.h"

namespace wzd {
namespace {

constexpr char kGuid[] = "0123456789ABCDEF0123456789ABCDEF";  // digits 17.. are "123456789ABCDEF"

TEST(ClientNumber, AppendsTheNameBytesToTheGuidTail) {
    struct Case {
        const char *last;
        const char *first;
        const char *expected;
    };
    const Case cases[] = {
        {"Li", "Wu", "56789ABCDEF4C69"},    // two bytes of the last name replace 4 digits
        {"Smith", "", "56789ABCDEF536D"},
        {"O", "Ann", "56789ABCDEF4F41"},   // one byte of each name
        {"O", "", "3456789ABCDEF4F"},
        {"", "Ann", "56789ABCDEF041"},     // empty last name gives 0
        {"", "", "3456789ABCDEF0"},
        {"\x0a\x0b", "", "56789ABCDEFAB"},  // values without leading zeros
        {"\xe4x", "", "56789ABCDEFE478"},
    };
    for (const Case &c : cases) EXPECT_EQ(GenerateClientNumber(c.last, c.first, kGuid), c.expected) << c.last;
}

TEST(ClientNumber, RegressionRunsUseTheFixedNumber) {
    EXPECT_EQ(clientNumberFor(true, "Li", "Wu", kGuid), "00629B380864C61");
    EXPECT_EQ(clientNumberFor(false, "Li", "Wu", kGuid), "56789ABCDEF4C69");
}

TEST(ClientNumber, NewGuidsAre32UpperCaseHexDigitsAndDiffer) {
    const std::string a = newGuidDigits();
    const std::string b = newGuidDigits();
    ASSERT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_NE(a, b);
    const std::string number = GenerateClientNumber("Li", "Wu", a);
    EXPECT_EQ(number.size(), 15u);
    EXPECT_TRUE(number.ends_with("4C69"));
}

}  // namespace
}  // namespace wzd
