#include "logic/product_config.h"

#include <gtest/gtest.h>

#include "logic/registration_data.h"
#include "testing/scratch.h"

namespace wzd {
namespace {

constexpr int kEnglish = 18, kFrench = 9, kGerman = 11;

struct ProductCase {
    const char *name;
    std::optional<std::string> file;  // nothing: no configuration file
    std::vector<std::string> plainArguments;
    int language;
    std::vector<std::pair<std::string, std::string>> expected;  // the product table in order
};

TEST(ProductList, FollowsTheConfigurationAndTheCommandLine) {
    const ProductCase cases[] = {
        {"no file", std::nullopt, {}, kEnglish,
         {{"numOfProds", "1"}, {"prod1", "NorvikLexNone"}, {"prodName", "Unknown"}}},
        {"default key stands in for #default", "productName: Lex\npartNumber: P1\nlang enu: #default\n", {}, kEnglish,
         {{"prodName", "Lex"}, {"numOfProds", "1"}, {"prod1", "P1"}}},
        {"keys split at runs of blanks", "productName: Lex\nlang enu: A B  C\n", {}, kEnglish,
         {{"prodName", "Lex"}, {"numOfProds", "3"}, {"prod1", "A"}, {"prod2", "B"}, {"prod3", "C"}}},
        {"upper-case code files under no language", "productName: Lex\nlang ENU: A\n", {}, kEnglish,
         {{"prodName", "Lex"}, {"numOfProds", "1"}, {"prod1", "A"}}},
        {"other language list, default from English line", "lang fra: F1 F2\nlang enu: E1\n", {}, kGerman,
         {{"prodName", ""}, {"numOfProds", "1"}, {"prod1", "E1"}}},
        {"first key when there is no English line", "lang fra: F1 F2\r\n", {}, kEnglish,
         {{"prodName", ""}, {"numOfProds", "1"}, {"prod1", "F1"}}},
        {"language's own list", "productName:  Lex Suite \nlang fra: F1 F2\nlang enu: E1\n", {}, kFrench,
         {{"prodName", "Lex Suite"}, {"numOfProds", "2"}, {"prod1", "F1"}, {"prod2", "F2"}}},
        {"first key read becomes the default for #default", "lang fra: #default X\n", {}, kFrench,
         {{"prodName", ""}, {"numOfProds", "2"}, {"prod1", "X"}, {"prod2", "X"}}},
        {"#default without any default key drops the list", "lang fra: #default\n", {}, kFrench,
         {{"prodName", "Unknown"}, {"numOfProds", "1"}, {"prod1", "NorvikLexNone"}}},
        {"suite takes the plain arguments", "productName: S\nproductType: suite\nlang enu: E\n", {"K1", "K2"}, kEnglish,
         {{"prodName", "S"}, {"numOfProds", "2"}, {"prod1", "K1"}, {"prod2", "K2"}}},
        {"suite without arguments falls through to the language list",
         "productName: S\nproductType: Suite\nlang enu: E\n", {}, kEnglish,
         {{"prodName", "S"}, {"numOfProds", "1"}, {"prod1", "E"}}},
        {"blank default key and no list", "productName: Lex\n", {}, kEnglish,
         {{"prodName", "Unknown"}, {"numOfProds", "1"}, {"prod1", "NorvikLexNone"}}},
        {"line starts are case-sensitive", "ProductName: X\npartnumber: Y\n", {}, kEnglish,
         {{"prodName", "Unknown"}, {"numOfProds", "1"}, {"prod1", "NorvikLexNone"}}},
    };
    for (const ProductCase &c : cases) {
        std::optional<CProductConfigFile> config;
        if (c.file) config = CProductConfigFile::parse(*c.file);
        CProductData data;
        buildProductList(data, config ? &*config : nullptr, c.plainArguments, c.language);
        EXPECT_EQ(data.products.entries(), c.expected) << c.name;
    }
}

TEST(ProductConfig, KeepsTypeUpperCaseAndAnswersKeysPerLanguage) {
    const CProductConfigFile config = CProductConfigFile::parse(
        "wzdVersion: 2.11\ndateOfFileCreation: 2000-04-17\nproductName: Lex\nproductType: suite\n"
        "lang enu: E1 E2\nlang xyz: Q\npartNumber: P\n");
    EXPECT_EQ(config.productType(), "SUITE");
    EXPECT_EQ(config.defaultKey(), "P");  // a later partNumber line still sets it
    EXPECT_EQ(config.keyCount(kEnglish), 2);
    EXPECT_EQ(config.key(kEnglish, 1), "E2");
    EXPECT_EQ(config.keyCount(-1), 1);  // the unknown code's list, read by no profile
    EXPECT_EQ(config.keyCount(kGerman), 0);
    EXPECT_EQ(config.key(kGerman, 0), "P");
}

TEST(ProductConfig, OpenReadsTheFileAndMissingFileIsNoConfiguration) {
    testing::Scratch scratch;
    EXPECT_FALSE(CProductConfigFile::open(scratch.file(kProductConfigFileName)).has_value());
    scratch.write(kProductConfigFileName, "productName: Lex\npartNumber: P9\n");
    const auto config = CProductConfigFile::open(scratch.file(kProductConfigFileName));
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->defaultKey(), "P9");
}

}  // namespace
}  // namespace wzd
