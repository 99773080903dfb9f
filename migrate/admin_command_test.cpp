#include "admin_command.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "test_scratch.h"

namespace migrate {
namespace {

TEST(RebuildCommand, NamesIndexAndDatabaseAsSeparateArguments) {
    const std::vector<std::string> command = rebuildCommand("ABC", "TESTDB");
    EXPECT_EQ(command, (std::vector<std::string>{"sefx", "update", "index", "ABC", "DATABASE", "TESTDB"}));
    EXPECT_EQ(commandLineText(command), "sefx update index ABC DATABASE TESTDB");
}

TEST(RunAndWait, PassesEveryArgumentUnchangedWithoutAShell) {
    testing::Scratch scratch;
    const std::string log = scratch.file("args");
    const std::vector<std::string> tricky = {"a b", "$(touch " + scratch.file("ran") + ")", "x;y", "*"};
    std::vector<std::string> command = {"sh", "-c", "printf '[%s]' \"$@\" > \"$0\"", log};
    command.insert(command.end(), tricky.begin(), tricky.end());

    EXPECT_EQ(runAndWait(command), std::nullopt);

    std::ostringstream seen;
    seen << std::ifstream(log).rdbuf();
    std::string expected;
    for (const std::string &argument : tricky) expected += "[" + argument + "]";
    EXPECT_EQ(seen.str(), expected);
    EXPECT_FALSE(std::filesystem::exists(scratch.file("ran")));
}

TEST(RunAndWait, IgnoresTheExitStatusButReportsAMissingCommand) {
    EXPECT_EQ(runAndWait({"false"}), std::nullopt);
    const auto missing = runAndWait({"sefx-no-such-command-here"});
    ASSERT_TRUE(missing.has_value());
    EXPECT_NE(missing->find("sefx-no-such-command-here"), std::string::npos) << *missing;
}

}  // namespace
}  // namespace migrate
