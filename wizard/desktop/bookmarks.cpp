/*
 * Adds one bookmark for the browser the settings store records as the HTML handler. When that name
 * equals kNetscapeMarkup by equalNoCase, an escaped line is appended to the bookmarks file the
 * detector finds. Otherwise a shortcut file is written into the favourites folder. Either way it
 * returns 1 only when the stream is still good after a flush.
 */
#include "desktop/bookmarks.h"

#include <fstream>

#include "network/proxy_text.h"

namespace wzd {
namespace {

// Escapes & < > and "; every other byte, non-ASCII included, is copied unchanged, so A & <B>
// becomes A &amp; &lt;B&gt;.
std::string htmlText(const std::string &text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The title as a file name: no "/", no control byte, no leading ".".
std::string fileNameOf(const std::string &title) {
    std::string name;
    for (char c : title) name += c == '/' || static_cast<unsigned char>(c) < 0x20 ? '_' : c;
    // Only the first byte is changed here: "../up/and.away" becomes ".._up_and.away" in the loop
    // and "_._up_and.away" after this line.
    if (!name.empty() && name.front() == '.') name.front() = '_';
    return name;
}

bool appendTo(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << text;
    return static_cast<bool>(out.flush());
}

}  // namespace

std::string netscapeBookmarkLine(const std::string &title, const std::string &address) {
    return "<DT><A HREF=\"" + htmlText(address) +
           "\" ADD_DATE=\"910212194\" LAST_VISIT=\"0\" LAST_MODIFIED=\"0\">" + htmlText(title) + "</A>\n";
}

int AddBookmark(const Registry &registry, ConnectionDetector &detector, const std::string &title,
                const std::string &address) {
    const std::string browser = readText(registry, Hive::ClassesRoot, kHtmlClassKey, "");
    if (browser.empty()) return 0;
    if (equalNoCase(browser, kNetscapeMarkup)) {
        const std::string path = detector.FindNetscapePrefs(kBookmarkFile);
        return !path.empty() && appendTo(path, netscapeBookmarkLine(title, address)) ? 1 : 0;
    }
    const std::string favorites = readText(registry, Hive::CurrentUser, kShellFoldersKey, "Favorites");
    // An empty title is refused, since it would give a file named only .url; an existing shortcut
    // with the same name is overwritten.
    if (favorites.empty() || title.empty()) return 0;
    std::ofstream out(favorites + "/" + fileNameOf(title) + ".url", std::ios::binary | std::ios::trunc);
    out << "[InternetShortcut]\r\nURL=" << address << "\r\n";
    return out.flush() ? 1 : 0;
}

}  // namespace wzd
