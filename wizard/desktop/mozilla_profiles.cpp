/*
 * Finds the default Firefox or SeaMonkey profile directory by parsing profiles.ini into sections
 * in file order. The first choice is a Profile section whose Path equals an Install section's
 * Default. Next comes the first Profile with Default=1, then the first Profile with a Path. A Path
 * is taken relative to the ini's directory unless IsRelative is 0.
 */
#include "desktop/mozilla_profiles.h"

#include <map>
#include <optional>
#include <vector>

#include "desktop/bounded_file.h"

namespace wzd {
namespace {

struct IniSection {
    std::string name;
    std::map<std::string, std::string> values;
};

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

std::vector<IniSection> parseIni(std::string_view text) {
    std::vector<IniSection> sections;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        // A last line without a newline is still handled, and each pass shrinks the text.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            sections.push_back({std::string(line.substr(1, line.size() - 2)), {}});
        } else if (const std::size_t equals = line.find('='); equals != std::string_view::npos && !sections.empty()) {
            sections.back().values[std::string(trimmed(line.substr(0, equals)))] =
                std::string(trimmed(line.substr(equals + 1)));
        }
    }
    return sections;
}

std::string valueOf(const IniSection &section, const std::string &key) {
    const auto it = section.values.find(key);
    return it == section.values.end() ? std::string() : it->second;
}

bool startsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

MozillaProfile profileAt(const IniSection &profile, const std::string &iniDirectory) {
    const std::string path = valueOf(profile, "Path");
    // A missing IsRelative counts as relative: directory /m with Path b.y gives /m/b.y.
    const bool relative = valueOf(profile, "IsRelative") != "0";
    return {valueOf(profile, "Name"), relative ? iniDirectory + "/" + path : path};
}

}  // namespace

MozillaProfile defaultMozillaProfile(std::string_view profilesIni, const std::string &iniDirectory) {
    const std::vector<IniSection> sections = parseIni(profilesIni);
    // These point into sections, which is not changed afterwards, so they stay valid.
    std::vector<const IniSection *> profiles;
    for (const IniSection &section : sections)
        if (startsWith(section.name, "Profile") && !valueOf(section, "Path").empty()) profiles.push_back(&section);
    for (const IniSection &section : sections) {
        if (!startsWith(section.name, "Install")) continue;
        const std::string path = valueOf(section, "Default");
        for (const IniSection *profile : profiles)
            if (valueOf(*profile, "Path") == path) return profileAt(*profile, iniDirectory);
    }
    for (const IniSection *profile : profiles)
        if (valueOf(*profile, "Default") == "1") return profileAt(*profile, iniDirectory);
    return profiles.empty() ? MozillaProfile{} : profileAt(*profiles.front(), iniDirectory);
}

MozillaProfile findMozillaProfile(const std::string &home) {
    for (const char *browser : {"/.mozilla/firefox", "/.mozilla/seamonkey"}) {
        const std::string directory = home + browser;
        const std::optional<std::string> ini = readBoundedFile(directory + "/profiles.ini", kMaxSettingsFileBytes);
        // An unreadable profiles.ini, or one over kMaxSettingsFileBytes, is skipped, as is a
        // Firefox file that names no profile, so SeaMonkey is tried next.
        if (!ini) continue;
        MozillaProfile profile = defaultMozillaProfile(*ini, directory);
        if (!profile.directory.empty()) return profile;
    }
    return {};
}

}  // namespace wzd
