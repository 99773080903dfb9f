#include "logic/key_value_table.h"

#include <cctype>

namespace wzd {

void KeyValueTable::set(std::string_view key, std::string value) {
    for (auto &[k, v] : entries_) {
        if (k == key) {
            v = std::move(value);
            return;
        }
    }
    entries_.emplace_back(std::string(key), std::move(value));
}

std::string KeyValueTable::get(std::string_view key) const {
    for (const auto &[k, v] : entries_)
        if (k == key) return v;
    return {};
}

bool KeyValueTable::has(std::string_view key) const {
    for (const auto &entry : entries_)
        if (entry.first == key) return true;
    return false;
}

std::string KeyValueTable::serialize() const {
    std::string out;
    for (const auto &[key, value] : entries_) {
        if (!out.empty()) out += '&';
        out += key;
        out += '=';
        out += UrlEncode(value.empty() ? std::string_view(" ") : std::string_view(value));
    }
    return out;
}

std::string UrlEncode(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '_') {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace wzd
