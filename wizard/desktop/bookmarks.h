// Adds a web site to the default browser's bookmarks: a Mozilla-family
// browser gets a line in its profile's bookmarks.html; any other browser an
// Internet shortcut file ("[InternetShortcut]", "URL=") named after the
// title in the folder the settings store names for favourites.
#ifndef WZD_DESKTOP_BOOKMARKS_H
#define WZD_DESKTOP_BOOKMARKS_H

#include <array>
#include <string>

#include "logic/string_table.h"
#include "network/connection_detection.h"

namespace wzd {

inline constexpr char kShellFoldersKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
inline constexpr char kBookmarkFile[] = "bookmarks.html";

// The bookmark line; the title and address are written as HTML text.
std::string netscapeBookmarkLine(const std::string &title, const std::string &address);

// 1 when the bookmark was added, else 0. `detector` finds the profile (and
// remembers it for the run).
int AddBookmark(const Registry &registry, ConnectionDetector &detector, const std::string &title,
                const std::string &address);

// The maker's sites the customer ticked, in the order of their boxes (1021,
// 1005, 1004: titles and addresses from strings 117/118, 119/120, 121/122).
// Stops at the first that cannot be added and returns false; the caller
// then shows message 123 once.
bool AddSelectedBookmarks(const Registry &registry, ConnectionDetector &detector, const StringTable &strings,
                          const std::array<bool, 3> &ticked);

}  // namespace wzd

#endif  // WZD_DESKTOP_BOOKMARKS_H
