#include "platform/posix/registry_file.h"

#include <array>
#include <cstdio>
#include <optional>

namespace wzd {
namespace {

constexpr std::string_view kHeader = "WZDREG 1";
constexpr std::string_view kClassTag = " class=";
constexpr std::string_view kNumberTag = "dword:";

constexpr std::array<std::pair<Hive, std::string_view>, 3> kHiveNames{{
    {Hive::CurrentUser, "HKEY_CURRENT_USER"},
    {Hive::LocalMachine, "HKEY_LOCAL_MACHINE"},
    {Hive::ClassesRoot, "HKEY_CLASSES_ROOT"},
}};

std::string_view hiveName(Hive hive) {
    for (const auto &[h, name] : kHiveNames)
        if (h == hive) return name;
    return kHiveNames[0].second;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool needsEscape(unsigned char c) { return c < 0x20 || c == 0x7F || c == '"' || c == '\\'; }

void appendQuoted(std::string &out, std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (!needsEscape(c)) {
            out += ch;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    out += '"';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = lowerAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads a quoted text at the start of `in` and advances `in` past it.
std::optional<std::string> takeQuoted(std::string_view &in) {
    if (in.empty() || in[0] != '"') return std::nullopt;
    std::string text;
    std::size_t i = 1;
    while (i < in.size() && in[i] != '"') {
        if (in[i] != '\\') {
            text += in[i++];
            continue;
        }
        if (i + 1 >= in.size()) return std::nullopt;
        const char e = in[i + 1];
        if (e == '"' || e == '\\') {
            text += e;
            i += 2;
        } else if (e == 'x' && i + 3 < in.size() && hexDigit(in[i + 2]) >= 0 && hexDigit(in[i + 3]) >= 0) {
            text += static_cast<char>(hexDigit(in[i + 2]) * 16 + hexDigit(in[i + 3]));
            i += 4;
        } else {
            return std::nullopt;
        }
    }
    if (i >= in.size()) return std::nullopt;
    in.remove_prefix(i + 1);
    return text;
}

std::optional<RegistryKey> parseKeyLine(std::string_view line) {
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view full = line.substr(1, close - 1);
    const std::size_t slash = full.find('\\');
    if (slash == std::string_view::npos) return std::nullopt;
    RegistryKey key;
    bool known = false;
    for (const auto &[h, name] : kHiveNames) {
        if (full.substr(0, slash) == name) {
            key.hive = h;
            known = true;
        }
    }
    key.path = std::string(full.substr(slash + 1));
    if (!known || !validKeyPath(key.path)) return std::nullopt;
    std::string_view rest = line.substr(close + 1);
    if (rest.starts_with(kClassTag)) {
        rest.remove_prefix(kClassTag.size());
        auto keyClass = takeQuoted(rest);
        if (!keyClass || !rest.empty()) return std::nullopt;
        key.keyClass = *keyClass;
    } else if (!rest.empty()) {
        return std::nullopt;
    }
    return key;
}

std::optional<std::uint32_t> parseNumber(std::string_view digits) {
    if (digits.size() != 8) return std::nullopt;
    std::uint32_t n = 0;
    for (char c : digits) {
        const int d = hexDigit(c);
        if (d < 0) return std::nullopt;
        n = n * 16 + static_cast<std::uint32_t>(d);
    }
    return n;
}

std::optional<RegistryValue> parseValueLine(std::string_view line) {
    RegistryValue value;
    auto name = takeQuoted(line);
    if (!name || line.empty() || line[0] != '=') return std::nullopt;
    value.name = *name;
    line.remove_prefix(1);
    if (line.starts_with(kNumberTag)) {
        auto n = parseNumber(line.substr(kNumberTag.size()));
        if (!n) return std::nullopt;
        value.type = ValueType::Number;
        value.number = *n;
        return value;
    }
    auto text = takeQuoted(line);
    if (!text || !line.empty()) return std::nullopt;
    value.text = *text;
    return value;
}

}  // namespace

bool sameRegistryName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

bool validKeyPath(std::string_view path) {
    if (path.empty() || path.front() == '\\' || path.back() == '\\' || path.find("\\\\") != path.npos)
        return false;
    for (char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || c == ']') return false;
    }
    return true;
}

RegistryKey *RegistryImage::find(Hive hive, std::string_view path) {
    for (RegistryKey &key : keys)
        if (key.hive == hive && sameRegistryName(key.path, path)) return &key;
    return nullptr;
}

const RegistryKey *RegistryImage::find(Hive hive, std::string_view path) const {
    return const_cast<RegistryImage *>(this)->find(hive, path);
}

RegistryImage parseRegistryFile(std::string_view text) {
    RegistryImage image;
    RegistryKey *current = nullptr;
    bool first = true;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (first) {
            first = false;
            if (line == kHeader) continue;
        }
        if (line.starts_with('[')) {
            auto key = parseKeyLine(line);
            current = nullptr;
            if (key && !image.find(key->hive, key->path)) {
                image.keys.push_back(std::move(*key));
                current = &image.keys.back();
            }
        } else if (current != nullptr) {
            if (auto value = parseValueLine(line)) current->values.push_back(std::move(*value));
        }
    }
    return image;
}

std::string formatRegistryFile(const RegistryImage &image) {
    std::string out(kHeader);
    out += '\n';
    for (const RegistryKey &key : image.keys) {
        out += '[';
        out += hiveName(key.hive);
        out += '\\';
        out += key.path;
        out += ']';
        if (!key.keyClass.empty()) {
            out += kClassTag;
            appendQuoted(out, key.keyClass);
        }
        out += '\n';
        for (const RegistryValue &value : key.values) {
            appendQuoted(out, value.name);
            out += '=';
            if (value.type == ValueType::String) {
                appendQuoted(out, value.text);
            } else {
                char digits[9];
                std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(value.number));
                out += kNumberTag;
                out += digits;
            }
            out += '\n';
        }
    }
    return out;
}

}  // namespace wzd
