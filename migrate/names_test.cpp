#include "names.h"

#include <gtest/gtest.h>

namespace migrate {
namespace {

struct Mapping {
    std::string input;
    std::string expected;
};

TEST(DatabaseName, UpperCasesAndCutsToNineteenBytes) {
    const Mapping cases[] = {
        {"testdb", "TESTDB"},
        {"MiXed_db7", "MIXED_DB7"},
        {"abcdefghijklmnopqrs", "ABCDEFGHIJKLMNOPQRS"},
        {"abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRS"},
        {"", ""},
        {"d\xe4tenbank", "D\xe4TENBANK"},
    };
    for (const Mapping &c : cases) EXPECT_EQ(databaseName(c.input), c.expected) << c.input;
}

TEST(IndexId, IsCutAtTheFirstBlank) {
    const Mapping cases[] = {
        {"SHORT    ", "SHORT"},
        {"ABCDEFGHI", "ABCDEFGHI"},
        {"A B      ", "A"},
        {"   LEAD  ", ""},
        {"TAB\tX   ", "TAB\tX"},
        {"", ""},
    };
    for (const Mapping &c : cases) EXPECT_EQ(cutAtFirstBlank(c.input), c.expected) << c.input;
}

TEST(IndexId, FileNameProblemRejectsNamesThatLeaveTheDirectory) {
    const std::string rejected[] = {"", ".", "..", "../x", "a/b", "/", "abc/", std::string("ab\0c", 4)};
    for (const std::string &id : rejected) {
        EXPECT_TRUE(fileNameProblem(id).has_value()) << printable(id);
    }
    const std::string accepted[] = {"ABC", "a.b", "..x", ".hidden", "x..", "A-B_C"};
    for (const std::string &id : accepted) EXPECT_EQ(fileNameProblem(id), std::nullopt) << id;
}

TEST(IndexId, PrintableMasksControlAndHighBytes) {
    EXPECT_EQ(printable(std::string("a\0b\x01\x7f\x80 z~", 9)), "a?b??? z~");
}

}  // namespace
}  // namespace migrate
