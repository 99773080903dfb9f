/*
 * Drives AddBookmark through a file-backed settings store in a scratch directory. It covers the
 * Mozilla path, where a line is appended to the profile's bookmarks.html, and the shortcut path
 * into a favourites folder, plus the cases that add nothing. Each case writes the registry values
 * the code reads, then checks the return value and the bytes on disk.
 */
#include "desktop/bookmarks.h"

#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "desktop/bounded_file.h"
#include "platform/posix/file_registry.h"
#include "testing/scratch.h"

namespace wzd {
namespace {

class BookmarkTest : public ::testing::Test {
protected:
    // Creates the HTML class key with no default value, so without further setup no browser is
    // recorded and AddBookmark returns 0.
    void SetUp() override { registry.createKey(Hive::ClassesRoot, kHtmlClassKey, ""); }

    int add(const std::string &title, const std::string &address) {
        // A fresh detector is made for each call, so a profile found by one call is not carried
        // over to the next.
        ConnectionDetector detector(registry, net, settings);
        return AddBookmark(registry, detector, title, address);
    }
    void mozillaProfile() {
        // Records the browser, then points the users key's CurrentUser at "default" and that
        // subkey's DirRoot at the scratch profile directory, where the tests below expect
        // bookmarks.html to be appended.
        registry.setString(Hive::ClassesRoot, kHtmlClassKey, "", "NetscapeMarkup");
        std::filesystem::create_directory(scratch.file("profile"));
        registry.createKey(Hive::LocalMachine, std::string(kNetscapeUsersKey) + "\\default", "");
        registry.setString(Hive::LocalMachine, kNetscapeUsersKey, "CurrentUser", "default");
        registry.setString(Hive::LocalMachine, std::string(kNetscapeUsersKey) + "\\default", "DirRoot",
                           scratch.file("profile"));
    }

    // Members are built in declaration order, so scratch exists before the store file is named
    // from it, and the log exists before the network context that holds it.
    wzd::testing::Scratch scratch;
    FileRegistry registry{scratch.file("store")};
    std::ostringstream logText;
    Log log{logText};
    Cancellation cancel;
    NetContext net{log, englishStrings(), cancel};
    ConnectionSettings settings;
};

TEST_F(BookmarkTest, AMozillaBrowserGetsALineAtTheEndOfItsBookmarks) {
    mozillaProfile();
    scratch.write("profile/bookmarks.html", "<DL><p>\n</DL>\n");
    EXPECT_EQ(add("Norvik on the Web", "http://www.norvik.example/"), 1);
    // The second bookmark checks the escaping: & < > in the title become entities and the quotes
    // in the address become &quot;.
    EXPECT_EQ(add("A & <B>", "http://x.example/?a=\"1\""), 1);
    EXPECT_EQ(readBoundedFile(scratch.file("profile/bookmarks.html"), 4096),
              "<DL><p>\n</DL>\n"
              "<DT><A HREF=\"http://www.norvik.example/\" ADD_DATE=\"910212194\" LAST_VISIT=\"0\" "
              "LAST_MODIFIED=\"0\">Norvik on the Web</A>\n"
              "<DT><A HREF=\"http://x.example/?a=&quot;1&quot;\" ADD_DATE=\"910212194\" LAST_VISIT=\"0\" "
              "LAST_MODIFIED=\"0\">A &amp; &lt;B&gt;</A>\n");
}

TEST_F(BookmarkTest, AMozillaBrowserWithoutABookmarkFileGetsNone) {
    mozillaProfile();
    EXPECT_EQ(add("t", "http://a/"), 0);
    EXPECT_FALSE(std::filesystem::exists(scratch.file("profile/bookmarks.html")));
}

TEST_F(BookmarkTest, AnyOtherBrowserGetsAShortcutFileInTheFavourites) {
    registry.setString(Hive::ClassesRoot, kHtmlClassKey, "", "htmlfile");
    EXPECT_EQ(add("Norvik Support", "http://support.norvik.example/"), 0);  // no favourites folder named
    std::filesystem::create_directory(scratch.file("favorites"));
    registry.createKey(Hive::CurrentUser, kShellFoldersKey, "");
    registry.setString(Hive::CurrentUser, kShellFoldersKey, "Favorites", scratch.file("favorites"));
    EXPECT_EQ(add("Norvik Support", "http://support.norvik.example/"), 1);
    EXPECT_EQ(readBoundedFile(scratch.file("favorites/Norvik Support.url"), 4096),
              "[InternetShortcut]\r\nURL=http://support.norvik.example/\r\n");
    EXPECT_EQ(add("../up/and.away", "http://a/"), 1);
    EXPECT_TRUE(std::filesystem::exists(scratch.file("favorites/_._up_and.away.url")));
}

TEST_F(BookmarkTest, NoDefaultBrowserMeansNoBookmark) {
    EXPECT_EQ(add("t", "http://a/"), 0);
}

}  // namespace
}  // namespace wzd
