// The product configuration file "prnorvikreg.dat" beside the program: which
// products the wizard registers, per language. Text, one item a line; a line
// is recognised by how it starts (case-sensitive) and its value is the rest
// with blanks trimmed:
//
//   "wzdVersion:" v          kept, not used
//   "dateOfFileCreation:" d  kept, not used
//   "productName:" name
//   "productType:" type      kept in upper case ("SUITE" takes the products
//                            from the command line)
//   "partNumber:" key        the default product key
//   "lang " ccc ":" keys     product keys for the language with the code ccc
//                            (lower case, as the language-name table has it),
//                            separated by blanks; "#default" as the first key
//                            stands for the default product key
//
// Other lines are ignored. Without a "partNumber:" line the default key is
// the first key of an English line, else the first key of any line.
#ifndef WZD_LOGIC_PRODUCT_CONFIG_H
#define WZD_LOGIC_PRODUCT_CONFIG_H

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wzd {

inline constexpr char kProductConfigFileName[] = "prnorvikreg.dat";

class CProductConfigFile {
public:
    static CProductConfigFile parse(std::string_view text);
    // Nothing when the file does not exist or cannot be read.
    static std::optional<CProductConfigFile> open(const std::string &path);

    const std::string &productName() const { return productName_; }
    const std::string &productType() const { return productType_; }
    const std::string &defaultKey() const { return defaultKey_; }

    int keyCount(int languageId) const;
    // The i-th key (from 0) of the language; the default key when the
    // language has no list.
    std::string key(int languageId, int i) const;

private:
    void readLanguageLine(std::string_view line);
    void finish();

    std::string version_;
    std::string creationDate_;
    std::string productName_;
    std::string productType_;
    std::string defaultKey_;
    std::string firstKey_;
    std::string englishKey_;
    std::map<int, std::vector<std::string>> lists_;
};

}  // namespace wzd

#endif  // WZD_LOGIC_PRODUCT_CONFIG_H
