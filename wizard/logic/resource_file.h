// Text form of a string table (the program's own strings_enu.res and the
// per-language resource files PR<brand><language>.res). One string a line:
//
//   line := number " " '"' { byte | "\\" | "\"" | "\n" } '"'
//         | "#" anything          (comment)
//         | empty
//
// Numbers are decimal. A later line with the same number replaces an
// earlier one. Lines of any other form are skipped and counted.
#ifndef WZD_LOGIC_RESOURCE_FILE_H
#define WZD_LOGIC_RESOURCE_FILE_H

#include <optional>
#include <string>
#include <string_view>

#include "logic/string_table.h"

namespace wzd {

struct ParsedResources {
    StringTable strings;
    int skippedLines = 0;
};

ParsedResources parseResourceFile(std::string_view text);

// The text of the program's own English strings (strings_enu.res).
std::string_view englishResourceText();

// Reads and parses the file at `path`; nothing when it cannot be read.
std::optional<StringTable> loadResourceFile(const std::string &path);

}  // namespace wzd

#endif  // WZD_LOGIC_RESOURCE_FILE_H
