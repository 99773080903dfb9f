// A table of keys and texts kept in the order the keys were first set, and
// its form in the registration's query text.
#ifndef WZD_LOGIC_KEY_VALUE_TABLE_H
#define WZD_LOGIC_KEY_VALUE_TABLE_H

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wzd {

class KeyValueTable {
public:
    void set(std::string_view key, std::string value);
    // Empty when the key is missing.
    std::string get(std::string_view key) const;
    bool has(std::string_view key) const;
    void clear() { entries_.clear(); }
    const std::vector<std::pair<std::string, std::string>> &entries() const { return entries_; }

    // "key=value" pairs joined by "&"; each value passed through UrlEncode,
    // an empty value sent as a single blank.
    std::string serialize() const;

private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

// Every byte that the current C locale classes as a letter or digit, and
// "_", stays; every other byte becomes "%" and two lower-case hexadecimal
// digits.
std::string UrlEncode(std::string_view text);

}  // namespace wzd

#endif  // WZD_LOGIC_KEY_VALUE_TABLE_H
