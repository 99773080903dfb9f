// Runs of the program that end before any database is reached: wrong
// argument counts, and a data source that is not configured. The runs
// against a real database are in tests/run_pg_tests.sh.
#include "migration.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "test_scratch.h"

namespace migrate {
namespace {

struct RunResult {
    int status;
    std::string out;
    std::string err;
};

RunResult runProgram(std::vector<const char *> arguments) {
    char *outData = nullptr;
    char *errData = nullptr;
    std::size_t outSize = 0;
    std::size_t errSize = 0;
    std::FILE *out = ::open_memstream(&outData, &outSize);
    std::FILE *err = ::open_memstream(&errData, &errSize);
    const int status = runMigration(arguments, {out, err});
    std::fclose(out);
    std::fclose(err);
    RunResult result{status, std::string(outData, outSize), std::string(errData, errSize)};
    std::free(outData);
    std::free(errData);
    return result;
}

const char *const kUsage =
    "\n    Please use the following syntax to start the migration:\n"
    "\n    sefxupd712 database-name\n"
    "\n    Corvo Sefira migration program failed.\n";

TEST(RunMigration, WrongArgumentCountPrintsUsageAndFails) {
    const std::vector<std::vector<const char *>> wrong = {{}, {"db1", "db2"}, {"a", "b", "c"}};
    for (const auto &arguments : wrong) {
        const RunResult result = runProgram(arguments);
        EXPECT_EQ(result.status, 1) << arguments.size();
        EXPECT_EQ(result.out, kUsage) << arguments.size();
        EXPECT_EQ(result.err, "") << arguments.size();
    }
}

TEST(RunMigration, HelpPrintsUsageWithoutConnecting) {
    for (const char *help : {"--help", "-h"}) {
        const RunResult result = runProgram({help});
        EXPECT_EQ(result.status, 0) << help;
        EXPECT_EQ(result.out.rfind("Usage: sefxupd712 DATABASE\n", 0), 0u) << result.out;
        EXPECT_EQ(result.err, "") << help;
    }
}

TEST(RunMigration, UnknownDataSourceIsAConnectionFailure) {
    testing::Scratch scratch;
    scratch.write("odbc.ini", "");
    scratch.write("odbcinst.ini", "");
    ::setenv("ODBCINI", scratch.file("odbc.ini").c_str(), 1);
    ::setenv("ODBCSYSINI", scratch.path().c_str(), 1);

    const RunResult result = runProgram({"nosuchsource"});

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out,
              "\n    Error while connecting to the database.\n"
              "\n    Corvo Sefira migration program failed.\n");
    EXPECT_NE(result.err.find("[IM002]"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace migrate
