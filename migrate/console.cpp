// Console texts of the migration program.
#include "console.h"

namespace migrate {

namespace {

int width(std::string_view text) { return static_cast<int>(text.size()); }

}  // namespace

void printMessage(std::FILE *out, std::string_view text) {
    std::fprintf(out, "\n    %.*s\n", width(text), text.data());
}

void printFailure(std::FILE *out, std::string_view text) {
    printMessage(out, text);
    printMessage(out, kFailureLine);
}

void printUsage(std::FILE *out) {
    printMessage(out, "Please use the following syntax to start the migration:");
    printFailure(out, "sefxupd712 database-name");
}

void printStatementWarning(std::FILE *out, std::string_view statement) {
    printMessage(out, "WARNING:  The following statement cannot be processed:  ");
    std::fprintf(out, "\n{%.*s}\n", width(statement), statement.data());
    printMessage(out, "Check if the specified object already exists. ");
}

void printMigrateLine(std::FILE *out, std::string_view id, std::string_view commandLine) {
    std::fprintf(out, "\n Migrate index %.*s using command: '%.*s' \n", width(id), id.data(),
                 width(commandLine), commandLine.data());
}

}  // namespace migrate
