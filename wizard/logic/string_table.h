// The texts of the wizard by number, as one resource source supplies them:
// the program's own English strings or a language's resource file.
#ifndef WZD_LOGIC_STRING_TABLE_H
#define WZD_LOGIC_STRING_TABLE_H

#include <map>
#include <string>

namespace wzd {

class StringTable {
public:
    void set(int id, std::string text) { texts_[id] = std::move(text); }

    // The text of string `id`; empty when the table has none.
    std::string text(int id) const;
    bool has(int id) const { return texts_.count(id) != 0; }
    std::size_t size() const { return texts_.size(); }

private:
    std::map<int, std::string> texts_;
};

// The program's own English strings (resources/strings_enu.res, built in).
const StringTable &englishStrings();

}  // namespace wzd

#endif  // WZD_LOGIC_STRING_TABLE_H
