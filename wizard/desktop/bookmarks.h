// Adds a web site to the default browser's bookmarks: a Mozilla-family
// browser gets a line in its profile's bookmarks.html; any other browser an
// Internet shortcut file ("[InternetShortcut]", "URL=") named after the
// title in the folder the settings store names for favourites.
#ifndef WZD_DESKTOP_BOOKMARKS_H
#define WZD_DESKTOP_BOOKMARKS_H

#include <string>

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

}  // namespace wzd

#endif  // WZD_DESKTOP_BOOKMARKS_H
