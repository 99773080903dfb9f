// Deletes an index's old files by listing their directory and matching names
// by exact prefix.
#include "old_files.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace migrate {
namespace fs = std::filesystem;

namespace {

struct PrefixParts {
    std::string directory;
    std::string namePrefix;
};

PrefixParts splitPrefix(const std::string &prefix) {
    const auto slash = prefix.rfind('/');
    if (slash == std::string::npos) return {".", prefix + "."};
    return {slash == 0 ? "/" : prefix.substr(0, slash), prefix.substr(slash + 1) + "."};
}

bool isMissing(const std::error_code &ec) {
    return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
}

std::string failure(const char *what, const fs::path &path, const std::error_code &ec) {
    return std::string(what) + " " + path.string() + ": " + ec.message();
}

}  // namespace

std::optional<std::string> deleteFilesWithPrefix(const std::string &prefix) {
    const PrefixParts parts = splitPrefix(prefix);
    std::error_code ec;
    fs::directory_iterator entries(parts.directory, ec);
    if (ec) {
        if (isMissing(ec)) return std::nullopt;
        return failure("Cannot read the directory", parts.directory, ec);
    }
    std::vector<fs::path> doomed;
    for (; entries != fs::directory_iterator(); entries.increment(ec)) {
        const fs::directory_entry &entry = *entries;
        if (!entry.path().filename().string().starts_with(parts.namePrefix)) continue;
        std::error_code statusError;
        if (entry.is_directory(statusError) && !entry.is_symlink(statusError)) continue;
        doomed.push_back(entry.path());
    }
    if (ec) return failure("Cannot read the directory", parts.directory, ec);
    for (const fs::path &file : doomed) {
        if (!fs::remove(file, ec) && ec && !isMissing(ec)) {
            return failure("Cannot delete the file", file, ec);
        }
    }
    return std::nullopt;
}

}  // namespace migrate
