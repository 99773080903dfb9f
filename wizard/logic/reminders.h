// Reminder entries: values of the machine's Run key that start the launcher
// later with this program's path in their data. Every start removes this
// program's entries.
#ifndef WZD_LOGIC_REMINDERS_H
#define WZD_LOGIC_REMINDERS_H

#include <ctime>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace wzd {

inline constexpr char kRunKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// Deletes, in order, every string value of the Run key whose data contains
// `programPath` (compared in upper case); stops at the first deletion that
// fails. Nothing is done for an empty path.
void RemoveReminders(Registry &registry, const std::string &programPath);

// The value name of a new reminder: the program path without blanks, ":",
// "\", "/", double quotes and ".", cut to 12 characters, followed by the
// smallest number from 0 up whose name the Run key does not hold, or holds
// only with an empty text.
std::string ReminderValueName(const Registry &registry, const std::string &programPath);

// What a reminder is made of.
struct ReminderRequest {
    std::string registerLater;               // the option; "no" schedules nothing
    std::string programPath;                 // this program's full path; empty: not found
    std::vector<std::string> arguments;      // this run's arguments after the program name
    std::string launcherPath;                // the launcher "wzdstart"; empty: not found
    std::time_t now = 0;
};

// The Run value's data: the launcher, the local time `when` as " HH MM ",
// the month 1-12, " DD YYYY ", the quoted program path and the arguments,
// each after a blank (in double quotes when it holds a blank, a double
// quote or a backslash, those two escaped). Empty when longer than 2047
// characters.
std::string reminderData(const ReminderRequest &request, std::time_t when);

// Writes a Run value that starts the launcher with the time `days`, `hours`
// and `minutes` from now; 1 when it was written, else 0.
int ScheduleReminder(Registry &registry, const ReminderRequest &request, int days, int hours, int minutes);

// The launcher's full path: "wzdstart" on the search path, else beside
// `programPath`; empty when neither exists.
std::string findLauncher(const std::string &programPath);

}  // namespace wzd

#endif  // WZD_LOGIC_REMINDERS_H
