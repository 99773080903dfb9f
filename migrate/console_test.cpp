#include "console.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace migrate {
namespace {

// Runs `print` against an in-memory stream and returns what it wrote.
std::string captured(const std::function<void(std::FILE *)> &print) {
    char *data = nullptr;
    std::size_t size = 0;
    std::FILE *stream = ::open_memstream(&data, &size);
    print(stream);
    std::fclose(stream);
    std::string text(data, size);
    std::free(data);
    return text;
}

TEST(Console, PrintsEachTextInItsLayout) {
    struct Case {
        const char *what;
        std::function<void(std::FILE *)> print;
        std::string expected;
    };
    const Case cases[] = {
        {"message", [](std::FILE *f) { printMessage(f, "Some text."); }, "\n    Some text.\n"},
        {"failure", [](std::FILE *f) { printFailure(f, "Error while connecting to the database."); },
         "\n    Error while connecting to the database.\n\n    Corvo Sefira migration program failed.\n"},
        {"usage", [](std::FILE *f) { printUsage(f); },
         "\n    Please use the following syntax to start the migration:\n"
         "\n    sefxupd712 database-name\n"
         "\n    Corvo Sefira migration program failed.\n"},
        {"warning", [](std::FILE *f) { printStatementWarning(f, "CREATE TABLE T (A INT)"); },
         "\n    WARNING:  The following statement cannot be processed:  \n"
         "\n{CREATE TABLE T (A INT)}\n"
         "\n    Check if the specified object already exists. \n"},
        {"migrate line", [](std::FILE *f) { printMigrateLine(f, "ABC", "sefx update index ABC DATABASE DB"); },
         "\n Migrate index ABC using command: 'sefx update index ABC DATABASE DB' \n"},
    };
    for (const Case &c : cases) EXPECT_EQ(captured(c.print), c.expected) << c.what;
}

}  // namespace
}  // namespace migrate
