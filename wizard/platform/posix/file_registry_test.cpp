#include "platform/posix/file_registry.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/scratch.h"

namespace wzd {
namespace {

constexpr char kKey[] = "Software\\Norvik\\Product Registration\\General";

TEST(RegistryFile, KeepsEveryByteOfNamesAndTextsThroughTheFile) {
    RegistryImage image;
    image.keys.push_back({Hive::CurrentUser, "Software\\A b", "CString", {}});
    image.keys.back().values = {
        {"plain", ValueType::String, "Ann", 0},
        {"q\"uote\\d", ValueType::String, std::string("line\nbreak\ttab\x7f\x01 and \"quotes\" \\", 30), 0},
        {"number", ValueType::Number, {}, 0xfffffffeu},
        {"utf8", ValueType::String, "M\xc3\xbcller", 0},
    };
    image.keys.push_back({Hive::LocalMachine, "SOFTWARE\\Run", "", {{"", ValueType::String, "", 0}}});

    const RegistryImage back = parseRegistryFile(formatRegistryFile(image));
    ASSERT_EQ(back.keys.size(), 2u);
    EXPECT_EQ(back.keys[0].keyClass, "CString");
    EXPECT_EQ(back.keys[1].hive, Hive::LocalMachine);
    ASSERT_EQ(back.keys[0].values.size(), image.keys[0].values.size());
    for (std::size_t i = 0; i < image.keys[0].values.size(); ++i) {
        EXPECT_EQ(back.keys[0].values[i].name, image.keys[0].values[i].name);
        EXPECT_EQ(back.keys[0].values[i].type, image.keys[0].values[i].type);
        EXPECT_EQ(back.keys[0].values[i].text, image.keys[0].values[i].text);
        EXPECT_EQ(back.keys[0].values[i].number, image.keys[0].values[i].number);
    }
}

TEST(RegistryFile, SkipsDamagedLinesAndKeepsTheRest) {
    const RegistryImage image = parseRegistryFile(
        "WZDREG 1\n"
        "[HKEY_CURRENT_USER\\Software\\K] class=\"CString\"\n"
        "\"good\"=\"1\"\n"
        "\"unterminated=\"x\n"
        "\"bad escape\"=\"\\q\"\n"
        "\"short number\"=dword:12\n"
        "[HKEY_NOWHERE\\Software\\K]\n"
        "\"orphan\"=\"lost with its key\"\n"
        "[HKEY_CURRENT_USER\\Software\\L]\n"
        "\"n\"=dword:0000002a\n");
    ASSERT_EQ(image.keys.size(), 2u);
    ASSERT_EQ(image.keys[0].values.size(), 1u);
    EXPECT_EQ(image.keys[0].values[0].name, "good");
    ASSERT_EQ(image.keys[1].values.size(), 1u);
    EXPECT_EQ(image.keys[1].values[0].number, 42u);
}

class FileRegistryTest : public ::testing::Test {
protected:
    testing::Scratch scratch;
    FileRegistry registry{scratch.path() + "/store"};
};

TEST_F(FileRegistryTest, WritesNeedTheKeyAndReadsIgnoreCase) {
    EXPECT_FALSE(registry.setString(Hive::CurrentUser, kKey, "firstName", "Ann"));
    ASSERT_TRUE(registry.createKey(Hive::CurrentUser, kKey, "CString"));
    ASSERT_TRUE(registry.setString(Hive::CurrentUser, kKey, "firstName", "Ann"));
    ASSERT_TRUE(registry.setNumber(Hive::CurrentUser, kKey, "q6", 1));
    ASSERT_TRUE(registry.setString(Hive::CurrentUser, kKey, "FIRSTNAME", "Bea"));

    const auto value = registry.value(Hive::CurrentUser, "software\\norvik\\PRODUCT REGISTRATION\\general", "firstname");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->text, "Bea");
    EXPECT_EQ(value->name, "firstName");
    EXPECT_FALSE(registry.value(Hive::LocalMachine, kKey, "firstName").has_value());

    const auto all = registry.values(Hive::CurrentUser, kKey);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].type, ValueType::Number);
    EXPECT_EQ(all[1].number, 1u);
}

TEST_F(FileRegistryTest, CreateKeyMakesEveryParentWithTheClass) {
    ASSERT_TRUE(registry.createKey(Hive::CurrentUser, kKey, "CString"));
    EXPECT_TRUE(registry.createKey(Hive::CurrentUser, kKey, "other"));  // exists already
    EXPECT_FALSE(registry.createKey(Hive::CurrentUser, "bad]name", "CString"));
    EXPECT_FALSE(registry.createKey(Hive::CurrentUser, "a\\\\b", "CString"));
    const RegistryImage image = parseRegistryFile([&] {
        std::ifstream in(registry.directory() + "/registry");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }());
    ASSERT_EQ(image.keys.size(), 4u);
    EXPECT_EQ(image.keys[0].path, "Software");
    EXPECT_EQ(image.keys[3].path, kKey);
    for (const RegistryKey &key : image.keys) EXPECT_EQ(key.keyClass, "CString");
}

TEST_F(FileRegistryTest, DeleteValueRemovesOnlyThatValue) {
    ASSERT_TRUE(registry.createKey(Hive::LocalMachine, "SOFTWARE\\Run", ""));
    ASSERT_TRUE(registry.setString(Hive::LocalMachine, "SOFTWARE\\Run", "a", "1"));
    ASSERT_TRUE(registry.setString(Hive::LocalMachine, "SOFTWARE\\Run", "b", "2"));
    EXPECT_TRUE(registry.deleteValue(Hive::LocalMachine, "SOFTWARE\\Run", "A"));
    EXPECT_FALSE(registry.deleteValue(Hive::LocalMachine, "SOFTWARE\\Run", "a"));
    const auto rest = registry.values(Hive::LocalMachine, "SOFTWARE\\Run");
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].name, "b");
}

// Two processes write different values into the same store at the same
// time: every value of both must be there afterwards.
TEST_F(FileRegistryTest, TwoWritersAtOnceLoseNoValue) {
    constexpr int kValuesEach = 150;
    ASSERT_TRUE(registry.createKey(Hive::CurrentUser, kKey, "CString"));
    pid_t children[2];
    for (int writer = 0; writer < 2; ++writer) {
        children[writer] = ::fork();
        ASSERT_GE(children[writer], 0);
        if (children[writer] == 0) {
            FileRegistry own(registry.directory());
            bool ok = true;
            for (int i = 0; i < kValuesEach; ++i)
                ok &= own.setString(Hive::CurrentUser, kKey, "w" + std::to_string(writer) + "_" + std::to_string(i),
                                    std::to_string(i));
            ::_exit(ok ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(registry.values(Hive::CurrentUser, kKey).size(), 2u * kValuesEach);
    EXPECT_EQ(registry.value(Hive::CurrentUser, kKey, "w1_149")->text, "149");
}

TEST(UserConfigDirectory, FollowsXdgConfigHomeWhenAbsolute) {
    testing::ScopedEnv home("HOME", "/home/someone");
    {
        testing::ScopedEnv xdg("XDG_CONFIG_HOME", "/tmp/cfg");
        EXPECT_EQ(userConfigDirectory(), "/tmp/cfg");
    }
    for (const char *ignored : {"", "relative/dir"}) {
        testing::ScopedEnv xdg("XDG_CONFIG_HOME", std::string(ignored));
        EXPECT_EQ(userConfigDirectory(), "/home/someone/.config") << ignored;
    }
    testing::ScopedEnv unset("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(userConfigDirectory(), "/home/someone/.config");
}

}  // namespace
}  // namespace wzd
