// The program's own English strings, built in from resources/strings_enu.res
// so that no file has to be found at run time.
#include "logic/resource_file.h"

namespace wzd {
namespace {

constexpr char kEnglishResources[] =
#include "english_resources.inc"
    ;

}  // namespace

std::string_view englishResourceText() { return kEnglishResources; }

const StringTable &englishStrings() {
    static const StringTable strings = parseResourceFile(kEnglishResources).strings;
    return strings;
}

}  // namespace wzd
