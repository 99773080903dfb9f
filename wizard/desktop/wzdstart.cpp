// wzdstart HOUR MINUTE MONTH DAY YEAR PROGRAM [ARGUMENT...]
// Waits until the given local time (at once when it has passed), then
// replaces itself with PROGRAM and its arguments. The registration wizard's
// reminders start it at login.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "desktop/launch_time.h"

namespace {

// Sleeps in steps of at most a minute, so that a suspended machine starts
// the program soon after it wakes past the time.
void waitUntil(std::time_t when) {
    for (std::time_t now = std::time(nullptr); now < when; now = std::time(nullptr))
        ::sleep(static_cast<unsigned>(std::min<std::time_t>(when - now, 60)));
}

}  // namespace

int main(int argc, char **argv) {
    const std::optional<wzd::Launch> launch = wzd::parseLaunch(std::vector<std::string>(argv + 1, argv + argc));
    if (!launch) {
        std::fprintf(stderr, "usage: wzdstart HOUR MINUTE MONTH DAY YEAR PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    waitUntil(launch->when);
    std::vector<char *> command;
    for (const std::string &word : launch->command) command.push_back(const_cast<char *>(word.c_str()));
    command.push_back(nullptr);
    ::execv(command[0], command.data());
    std::perror(command[0]);
    return 127;
}
