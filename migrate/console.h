// What the migration program prints on its console (standard output).
//
// Layout of a message: an empty line, then the text indented by four
// spaces. A failure is a message followed by the failure line in the same
// layout. A DDL warning is two messages with the statement in braces on a
// line of its own between them. Before each administration command the
// program prints the "Migrate index" line.
#ifndef SEFX_MIGRATE_CONSOLE_H
#define SEFX_MIGRATE_CONSOLE_H

#include <cstdio>
#include <string_view>

namespace migrate {

inline constexpr std::string_view kFailureLine = "Corvo Sefira migration program failed.";

void printMessage(std::FILE *out, std::string_view text);

// Prints `text` as a message, then the failure line.
void printFailure(std::FILE *out, std::string_view text);

// Prints the usage text and the failure line.
void printUsage(std::FILE *out);

// Reports a DDL statement the database refused.
void printStatementWarning(std::FILE *out, std::string_view statement);

void printMigrateLine(std::FILE *out, std::string_view id, std::string_view commandLine);

}  // namespace migrate

#endif  // SEFX_MIGRATE_CONSOLE_H
