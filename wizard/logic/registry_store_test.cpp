#include "logic/registry_store.h"

#include <gtest/gtest.h>

#include "logic/registration_data.h"
#include "platform/posix/file_registry.h"
#include "testing/scratch.h"

namespace wzd {
namespace {

constexpr char kGeneralKey[] = "Software\\Norvik\\Product Registration\\General";
constexpr char kBrandKey[] = "Software\\Norvik\\Product Registration\\Norvik";

class RegistryStoreTest : public ::testing::Test {
protected:
    testing::Scratch scratch;
    FileRegistry registry{scratch.path()};
    RegistryStore store{registry};
};

TEST_F(RegistryStoreTest, WritesCreateTheKeysAndIntegersAreDecimalText) {
    ASSERT_TRUE(store.writeInteger("Norvik", "q6", 1));
    for (const char *path : {"Software", "Software\\Norvik", "Software\\Norvik\\Product Registration", kGeneralKey,
                             kBrandKey})
        EXPECT_TRUE(registry.setString(Hive::CurrentUser, path, "probe", "x")) << path;  // needs the key
    const auto value = registry.value(Hive::CurrentUser, kBrandKey, "q6");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->type, ValueType::String);
    EXPECT_EQ(value->text, "1");
}

TEST_F(RegistryStoreTest, ReadRulesForMissingAndMistypedValues) {
    ASSERT_TRUE(store.writeString(kGeneralSection, "text", "12abc"));
    ASSERT_TRUE(store.writeString(kGeneralSection, "empty", ""));
    ASSERT_TRUE(registry.setNumber(Hive::CurrentUser, kGeneralKey, "number", 42));
    struct Case {
        const char *name;
        std::string text;
        int integer;
    };
    const Case cases[] = {
        {"text", "12abc", 12},
        {"empty", "", 0},
        {"number", "", 42},      // a number value read as text is empty
        {"missing", "", -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(store.readString(kGeneralSection, c.name), c.text) << c.name;
        EXPECT_EQ(store.readInteger(kGeneralSection, c.name), c.integer) << c.name;
    }
    EXPECT_EQ(store.readInteger("NoSuchSection", "text"), -1);
}

TEST_F(RegistryStoreTest, RecordSurvivesSaveAndLoad) {
    const StringTable &strings = englishStrings();
    CRegistrationRecord saved;
    saved.personal.set(key::kFirstName, "Ann");
    saved.personal.set(key::kLastName, "Li");
    saved.personal.set(key::kCountry, "CA");
    saved.personal.set(key::kFrenchCorrespondence, kFrenchCanadian);
    saved.personal.set(key::kQ10, "9");
    saved.personal.set(key::kClientNumber, "ABCDEF");
    saved.personal.set(key::kConsent, "2");
    saved.personal.set(key::kLanguageTag, "en_CA");
    ASSERT_TRUE(saved.save(store));
    EXPECT_EQ(registry.value(Hive::CurrentUser, kGeneralKey, "q6")->text, "1");
    EXPECT_EQ(registry.value(Hive::CurrentUser, kBrandKey, "q10")->text, "9");
    EXPECT_FALSE(registry.value(Hive::CurrentUser, kGeneralKey, "q26").has_value());
    EXPECT_FALSE(registry.value(Hive::CurrentUser, kGeneralKey, "q1").has_value());

    CRegistrationRecord loaded;
    loaded.load(store, strings);
    for (const char *name : {key::kFirstName, key::kLastName, key::kCountry, key::kFrenchCorrespondence, key::kQ10,
                             key::kClientNumber})
        EXPECT_EQ(loaded.personal.get(name), saved.personal.get(name)) << name;
    EXPECT_EQ(loaded.personal.get(key::kConsent), "0");  // ticked again on every start
    EXPECT_EQ(loaded.personal.get(key::kInitial), "");

    ASSERT_TRUE(store.writeInteger(kGeneralSection, key::kFrenchCorrespondence, 0));
    loaded.load(store, strings);
    EXPECT_EQ(loaded.personal.get(key::kFrenchCorrespondence), "");
}

}  // namespace
}  // namespace wzd
