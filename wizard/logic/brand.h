// The maker's brand the wizard registers for: its code names the resource
// files and its name the registry section of brand data.
#ifndef WZD_LOGIC_BRAND_H
#define WZD_LOGIC_BRAND_H

#include <string_view>

namespace wzd::brand {

inline constexpr std::string_view kCode = "Norvik";
inline constexpr std::string_view kName = "Norvik";

}  // namespace wzd::brand

#endif  // WZD_LOGIC_BRAND_H
