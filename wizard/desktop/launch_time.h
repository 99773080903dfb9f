// The arguments of the launcher wzdstart: hour, minute, month, day and
// year of the local time at which to start a program, then the program's
// path and its arguments.
#ifndef WZD_DESKTOP_LAUNCH_TIME_H
#define WZD_DESKTOP_LAUNCH_TIME_H

#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace wzd {

struct Launch {
    std::time_t when = 0;
    std::vector<std::string> command;  // the program's path and its arguments
};

// Nothing when there are fewer than six arguments or the five numbers do
// not name a valid local time.
std::optional<Launch> parseLaunch(const std::vector<std::string> &arguments);

}  // namespace wzd

#endif  // WZD_DESKTOP_LAUNCH_TIME_H
