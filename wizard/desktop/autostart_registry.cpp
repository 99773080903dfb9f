/*
 * Serves the machine's Run key from desktop entry files and hands every other key to the wrapped
 * store. A write builds an entry with the marker and the escaped Exec text, writes it to a ".new"
 * sibling and renames that over the target. A read goes through readBoundedFile and
 * runValueOfEntry, which gives a text only for a marked file. values() and deleteValue() both go
 * through value(), so a file without the marker is never listed or removed.
 */
#include "desktop/autostart_registry.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "desktop/bounded_file.h"
#include "logic/reminders.h"
#include "platform/posix/file_registry.h"
#include "platform/posix/registry_file.h"

namespace wzd {
namespace {

// The marker must match a whole line exactly; it may appear anywhere in the entry.
constexpr char kMarker[] = "X-Wzdreg-Run-Value=true";
// This is passed to readBoundedFile as the size bound for reading an entry.
constexpr std::size_t kMaxEntryBytes = 64 * 1024;

bool isRunKey(Hive hive, const std::string &path) { return hive == Hive::LocalMachine && sameRegistryName(path, kRunKey); }

// A value name that is a plain file name: not empty, no "/", no leading ".",
// no control byte.
bool usableName(const std::string &name) {
    // Together with the ban on "/", this keeps a name from being "." or "..", a hidden file or a
    // path outside directory_.
    if (name.empty() || name.front() == '.') return false;
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

bool hasControlByte(const std::string &text) {
    // Rejecting line breaks keeps the Exec text on one line; unlike names, DEL is allowed in text.
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Desktop-entry string escapes: a backslash is written as two.
std::string escaped(const std::string &text) {
    std::string out;
    for (char c : text) {
        // Each backslash is doubled: a\b becomes a\\b.
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

std::string unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a doubled backslash collapses to one, and a lone backslash is kept, so
        // unescaped(escaped(t)) gives back t.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') ++i;
        out += text[i];
    }
    return out;
}

}  // namespace

std::string userAutostartDirectory() { return userConfigDirectory() + "/autostart"; }

std::string autostartEntry(const std::string &name, const std::string &text) {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + escaped(text) + "\n" + kMarker + "\n";
}

std::optional<std::string> runValueOfEntry(std::string_view entry) {
    bool marked = false;
    std::optional<std::string> exec;
    while (!entry.empty()) {
        const std::size_t end = entry.find('\n');
        const std::string_view line = entry.substr(0, end);
        if (line == kMarker) marked = true;
        // Only the first Exec line counts; later ones are ignored.
        if (line.substr(0, 5) == "Exec=" && !exec) exec = unescaped(line.substr(5));
        entry.remove_prefix(end == std::string_view::npos ? entry.size() : end + 1);
    }
    return marked ? exec : std::nullopt;
}

bool AutostartRegistry::createKey(Hive hive, const std::string &path, const std::string &keyClass) {
    if (!isRunKey(hive, path)) return store_.createKey(hive, path, keyClass);
    std::error_code error;
    // Errors are ignored here; success means the directory exists afterwards, so a directory that
    // is already there counts as success.
    std::filesystem::create_directories(directory_, error);
    return std::filesystem::is_directory(directory_, error);
}

bool AutostartRegistry::setString(Hive hive, const std::string &path, const std::string &name, const std::string &text) {
    if (!isRunKey(hive, path)) return store_.setString(hive, path, name, text);
    if (!usableName(name) || hasControlByte(text)) return false;
    const std::string target = entryPath(name);
    // Renaming a finished sibling replaces the entry in one step, so a reader sees the old entry
    // or the new one whole.
    const std::string temporary = target + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << autostartEntry(name, text);
        if (!out.flush()) return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    return !error;
}

bool AutostartRegistry::setNumber(Hive hive, const std::string &path, const std::string &name, std::uint32_t number) {
    // Run values are strings only, so setNumber always fails for the Run key.
    return isRunKey(hive, path) ? false : store_.setNumber(hive, path, name, number);
}

std::optional<RegistryValue> AutostartRegistry::value(Hive hive, const std::string &path, const std::string &name) const {
    if (!isRunKey(hive, path)) return store_.value(hive, path, name);
    if (!usableName(name)) return std::nullopt;
    const std::optional<std::string> entry = readBoundedFile(entryPath(name), kMaxEntryBytes);
    if (!entry) return std::nullopt;
    std::optional<std::string> text = runValueOfEntry(*entry);
    if (!text) return std::nullopt;
    return RegistryValue{name, ValueType::String, std::move(*text), 0};
}

bool AutostartRegistry::deleteValue(Hive hive, const std::string &path, const std::string &name) {
    if (!isRunKey(hive, path)) return store_.deleteValue(hive, path, name);
    // Checking through value() first means only a marked entry is removed; another file with the
    // same name is kept.
    if (!value(hive, path, name)) return false;
    std::error_code error;
    return std::filesystem::remove(entryPath(name), error);
}

std::vector<RegistryValue> AutostartRegistry::values(Hive hive, const std::string &path) const {
    if (!isRunKey(hive, path)) return store_.values(hive, path);
    std::vector<RegistryValue> found;
    std::error_code error;
    // If the directory cannot be opened, error is set and the loop runs zero times, giving an
    // empty list.
    for (const auto &file : std::filesystem::directory_iterator(directory_, error)) {
        if (file.path().extension() != ".desktop") continue;
        // The file's stem becomes the value name; value() checks the name and the marker again.
        if (auto entry = value(hive, path, file.path().stem().string())) found.push_back(std::move(*entry));
    }
    // The list is sorted by name because directory order is unspecified.
    std::sort(found.begin(), found.end(), [](const RegistryValue &a, const RegistryValue &b) { return a.name < b.name; });
    return found;
}

}  // namespace wzd
