/*
 * Turns the launcher's arguments into a time and a command: five whole numbers in range, then a
 * non-empty program path and its arguments, with the local time resolved by mktime.
 */
#include "desktop/launch_time.h"

#include <charconv>

namespace wzd {
namespace {

std::optional<int> number(const std::string &text, int low, int high) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars must consume the whole text, so 7am fails, and the value must lie between low and
    // high.
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
    return value;
}

}  // namespace

std::optional<Launch> parseLaunch(const std::vector<std::string> &arguments) {
    if (arguments.size() < 6 || arguments[5].empty()) return std::nullopt;
    const auto hour = number(arguments[0], 0, 23);
    const auto minute = number(arguments[1], 0, 59);
    const auto month = number(arguments[2], 1, 12);
    const auto day = number(arguments[3], 1, 31);
    const auto year = number(arguments[4], 1970, 9999);
    if (!hour || !minute || !month || !day || !year) return std::nullopt;
    std::tm local{};
    local.tm_hour = *hour;
    local.tm_min = *minute;
    local.tm_mon = *month - 1;
    local.tm_mday = *day;
    local.tm_year = *year - 1900;
    // tm_isdst -1 lets mktime decide whether daylight saving applies on that date.
    local.tm_isdst = -1;
    const std::tm asked = local;
    const std::time_t when = std::mktime(&local);
    // mktime rolls impossible dates forward, so comparing day and month catches them: 31 February
    // 2023 becomes 3 March, tm_mon 2 differs from the asked 1, and nothing is returned.
    if (when == static_cast<std::time_t>(-1) || local.tm_mday != asked.tm_mday || local.tm_mon != asked.tm_mon)
        return std::nullopt;
    return Launch{when, std::vector<std::string>(arguments.begin() + 5, arguments.end())};
}

}  // namespace wzd
