// Database name and index identifier handling of the migration program.
#include "names.h"

#include <algorithm>

namespace migrate {

std::string databaseName(std::string_view argument) {
    std::string name(argument.substr(0, kDatabaseNameMax));
    for (char &c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return name;
}

std::string_view cutAtFirstBlank(std::string_view fetched) {
    return fetched.substr(0, fetched.find(' '));
}

std::optional<std::string> fileNameProblem(std::string_view id) {
    if (id.empty()) return "it is empty";
    if (id == "." || id == "..") return "it is a directory name";
    if (id.find('/') != std::string_view::npos) return "it contains a '/'";
    if (id.find('\0') != std::string_view::npos) return "it contains a NUL byte";
    return std::nullopt;
}

std::string printable(std::string_view text) {
    std::string shown(text);
    std::replace_if(
        shown.begin(), shown.end(), [](char c) { return c < ' ' || c > '~'; }, '?');
    return shown;
}

}  // namespace migrate
