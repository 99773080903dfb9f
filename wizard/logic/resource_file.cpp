#include "logic/resource_file.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace wzd {
namespace {

// Parses `"text"` with its escapes; nothing when malformed or followed by
// anything but trailing blanks.
std::optional<std::string> parseQuoted(std::string_view in) {
    if (in.empty() || in[0] != '"') return std::nullopt;
    std::string text;
    std::size_t i = 1;
    for (; i < in.size() && in[i] != '"'; ++i) {
        if (in[i] != '\\') {
            text += in[i];
            continue;
        }
        if (++i >= in.size()) return std::nullopt;
        switch (in[i]) {
        case '\\': text += '\\'; break;
        case '"': text += '"'; break;
        case 'n': text += '\n'; break;
        default: return std::nullopt;
        }
    }
    if (i >= in.size()) return std::nullopt;
    for (++i; i < in.size(); ++i)
        if (in[i] != ' ' && in[i] != '\t' && in[i] != '\r') return std::nullopt;
    return text;
}

bool parseLine(std::string_view line, StringTable &strings) {
    std::size_t i = 0;
    int id = 0;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) && i < 9)
        id = id * 10 + (line[i++] - '0');
    if (i == 0 || i >= line.size() || line[i] != ' ') return false;
    auto text = parseQuoted(line.substr(i + 1));
    if (!text) return false;
    strings.set(id, std::move(*text));
    return true;
}

}  // namespace

ParsedResources parseResourceFile(std::string_view text) {
    ParsedResources parsed;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;
        if (!parseLine(line, parsed.strings)) ++parsed.skippedLines;
    }
    return parsed;
}

std::optional<StringTable> loadResourceFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return parseResourceFile(text.str()).strings;
}

std::string StringTable::text(int id) const {
    const auto it = texts_.find(id);
    return it != texts_.end() ? it->second : std::string();
}

}  // namespace wzd
