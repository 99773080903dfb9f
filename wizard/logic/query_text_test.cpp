#include "logic/query_text.h"

#include <clocale>

#include <gtest/gtest.h>

namespace wzd {
namespace {

TEST(UrlEncode, KeepsLettersDigitsUnderscoreOnly) {
    const std::pair<const char *, const char *> cases[] = {
        {"abcXYZ019_", "abcXYZ019_"}, {" ", "%20"}, {"&", "%26"}, {"=", "%3d"}, {"a b&c=d", "a%20b%26c%3dd"},
        {"", ""}, {"M\xfcller", "M%fcller"}, {"-./~%", "%2d%2e%2f%7e%25"}, {"\n", "%0a"},
    };
    std::setlocale(LC_ALL, "C");
    for (const auto &[text, encoded] : cases) EXPECT_EQ(UrlEncode(text), encoded) << text;
}

TEST(KeyValueTable, SerializesInFirstSetOrderWithBlanksForEmptyValues) {
    KeyValueTable table;
    table.set("lastName", "O'Neil & Sons");
    table.set("initial", "");
    table.set("city", "x=y");
    table.set("lastName", "Li");
    EXPECT_EQ(table.serialize(), "lastName=Li&initial=%20&city=x%3dy");
    EXPECT_EQ(KeyValueTable().serialize(), "");
}

TEST(QueryText, CompletionAddsMissingQuestionsInOrder) {
    EXPECT_EQ(completeQuestions("q1=a&q3=b&x=c&q26=d", 4), "q1=a&q3=b&x=c&q26=d&q2=%20&q4=%20");
    EXPECT_EQ(completeQuestions("", 2), "&q1=%20&q2=%20");
    EXPECT_EQ(completeQuestions("q2&q1=a", 2), "q2&q1=a");  // a name without "=" still counts
    EXPECT_EQ(completeQuestions("qx=1&Q1=2", 1), "qx=1&Q1=2&q1=%20");
}

TEST(QueryText, PartsInOrderAndEveryQuestionPresent) {
    const StringTable &strings = englishStrings();
    CRegistrationRecord record;
    record.personal.set("firstName", "Ann");
    record.personal.set("q1", "en_US");
    record.personal.set("q13", "ABC");
    CProductData products;
    buildProductList(products, nullptr, {}, 18);
    products.systemInfo.set("q15", "Maker");
    products.systemInfo.set("q16", "");
    CCampaignData campaign;
    campaign.fill(strings);
    WizardOptions options;
    const std::string version = versionText(options, strings, "wzdreg");
    EXPECT_EQ(version, "WZD 2.11.000417 Norvik wzdreg");

    const std::string query = buildQueryText(record, version, products, campaign, "&q18=BUSI");
    EXPECT_EQ(query,
              "firstName=Ann&q1=en_US&q13=ABC&q14=WZD%202%2e11%2e000417%20Norvik%20wzdreg"
              "&numOfProds=1&prod1=NorvikLexNone&prodName=Unknown&q15=Maker&q16=%20"
              "&campaign=056&service=RegistrationServices%2eRegister&method=InsertReg&surveyId=1&numOfQuestions=26"
              "&q18=BUSI");

    products.sendSystemInfo = false;
    const std::string complete = completeQuestions(buildQueryText(record, version, products, campaign, ""),
                                                   toInteger(strings.text(kQuestionCountString)));
    EXPECT_EQ(complete.find("Maker"), std::string::npos);
    for (int n = 1; n <= 26; ++n)
        EXPECT_NE(complete.find("q" + std::to_string(n) + "="), std::string::npos) << n;
    EXPECT_TRUE(complete.ends_with("&q12=%20&q15=%20&q16=%20&q17=%20&q18=%20&q19=%20&q20=%20&q21=%20&q22=%20"
                                   "&q23=%20&q24=%20&q25=%20&q26=%20"));
}

TEST(QueryText, RegressionRunsSendFixedVersion) {
    WizardOptions options;
    options.regressionTest = "yes";
    EXPECT_EQ(versionText(options, englishStrings(), "wzdreg"), "WZD Regression Test Version");
}

}  // namespace
}  // namespace wzd
