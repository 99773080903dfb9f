// Reminder entries: values of the machine's Run key that start the launcher
// later with this program's path in their data. Every start removes this
// program's entries.
#ifndef WZD_LOGIC_REMINDERS_H
#define WZD_LOGIC_REMINDERS_H

#include <string>

#include "platform/registry.h"

namespace wzd {

inline constexpr char kRunKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// Deletes, in order, every string value of the Run key whose data contains
// `programPath` (compared in upper case); stops at the first deletion that
// fails. Nothing is done for an empty path.
void RemoveReminders(Registry &registry, const std::string &programPath);

}  // namespace wzd

#endif  // WZD_LOGIC_REMINDERS_H
