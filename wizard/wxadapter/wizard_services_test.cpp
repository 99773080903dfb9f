// The real services behind the pages, driven through the pages with the
// fake window system: what printing tells the customer, bookmarks as
// Internet shortcuts, reminders as Run values. Each run of the program gets
// an application of its own, as a process would.
#include "wxadapter/wizard_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "desktop/bookmarks.h"
#include "logic/additional_page.h"
#include "logic/connection_dialogs.h"
#include "logic/reminders.h"
#include "network/connection_detection.h"
#include "testing/wizard_fixture.h"

namespace wzd {
namespace {

using Trace = std::vector<std::string>;
using D = CErrorConnectDlg;
constexpr int kPage = dialog::kAdditional;
constexpr int kErrorDialog = dialog::kConnectionError;

class WizardServicesTest : public testing::WizardFixture {
protected:
    // One run of the program with the real services and a fake printer
    // that records its forms and answers with `outcome`.
    struct Run {
        Run(WizardServicesTest &test, std::vector<std::string> arguments)
            : app{PlatformServices{test.log, test.registry, test.locale, windows, test.program()}},
              services{app, test.registry, {test.program(), arguments}, [&test](const auto &form, const auto &title) {
                           test.forms.push_back(form);
                           test.titles.push_back(title);
                           return test.outcome;
                       }},
              arguments_(std::move(arguments)) {
            app.hooks() = services.hooks();
        }
        void start() { app.InitInstance(arguments_); }
        // Submits and picks `choice` in the connection-error dialog.
        void submitAndChoose(int choice, const std::vector<int> &ticked = {}) {
            windows.timer(dialog::kSplash, CSplashDlg::kTimer);
            windows.command(dialog::kContact, 1026);
            windows.command(dialog::kSystemInfo, 2104);
            for (int box : ticked) windows.click(kPage, box);
            windows.command(kPage, CAdditionalInfoPage::kSubmit);
            windows.command(kErrorDialog, choice);
            windows.command(kErrorDialog, D::kOk);
        }
        std::vector<std::string> traced(const std::string &prefix) const {
            Trace lines;
            std::copy_if(windows.trace.begin(), windows.trace.end(), std::back_inserter(lines),
                         [&](const std::string &line) { return line.starts_with(prefix); });
            return lines;
        }

        FakeWindowSystem windows;
        CRegApp app;
        WizardServices services;

    private:
        std::vector<std::string> arguments_;
    };

    void SetUp() override {
        store({{"prefix", "Ms."}, {"firstName", "Ann"}, {"lastName", "Lee"}, {"addr1", "1 Main St"},
               {"city", "Springfield"}, {"stateProv", "IL"}, {"zip", "62701"}, {"country", "US"},
               {"email", "ann@example.com"}});
    }
    void store(const std::vector<std::pair<std::string, std::string>> &fields) {
        RegistryStore settings(registry);
        for (const auto &[name, value] : fields) ASSERT_TRUE(settings.writeString(kGeneralSection, name, value));
    }
    std::string program() const { return scratch.path() + "/bin/wzdreg"; }

    PrintOutcome outcome;
    std::vector<std::vector<FormEntry>> forms;
    Trace titles;
};

TEST_F(WizardServicesTest, PrintingTellsWhereASavedFormWentAndOffersTheChoiceAgainOnFailure) {
    const std::string saved = englishStrings().text(WizardServices::kFormSavedString) + "/home/ann/Documents/f.pdf";
    const struct {
        const char *name;
        PrintOutcome outcome;
        Trace messages;
        bool dialogAgain;
    } cases[] = {
        {"printed", {0, ""}, {}, false},
        {"saved without a printer", {0, "/home/ann/Documents/f.pdf"},
         {"message Ok: Norvik Product Registration: " + saved}, false},
        {"failed", {-2, ""}, {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        forms.clear();
        titles.clear();
        outcome = c.outcome;
        Run run(*this, {"-connect=no"});
        run.submitAndChoose(D::kPrint);
        if (!c.messages.empty()) run.windows.answers = {Answer::Ok};
        if (c.dialogAgain) {
            run.windows.command(kErrorDialog, D::kCancel);
            run.windows.command(kPage, CAdditionalInfoPage::kExit);
            run.windows.command(dialog::kExitConfirm, kExitYes);
        }
        run.start();
        ASSERT_EQ(forms.size(), 1u);
        EXPECT_EQ(titles, (Trace{"Printing the Norvik Registration"}));
        EXPECT_EQ(run.traced("message"), c.messages);
        EXPECT_EQ(run.traced("open 1129").size(), c.dialogAgain ? 2u : 1u);
        if (c.dialogAgain) {
            EXPECT_EQ(run.windows.lastControls[kErrorDialog][D::kText].text, englishStrings().text(126));
        }
        EXPECT_TRUE(run.windows.events.empty());
        EXPECT_TRUE(run.windows.answers.empty());
    }
}

// The form goes to the registration centre of the customer's country.
TEST_F(WizardServicesTest, TheFormIsAddressedForTheCustomersCountry) {
    const struct {
        const char *country;
        const char *stateProv;
        std::string first;
    } cases[] = {{"US", "IL", "Please mail your registration to:"}, {"GB", "", "You may fax your registration to:"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.country);
        forms.clear();
        store({{"country", c.country}, {"stateProv", c.stateProv}});
        Run run(*this, {"-connect=no"});
        run.submitAndChoose(D::kPrint);
        run.start();
        ASSERT_EQ(forms.size(), 1u);
        ASSERT_FALSE(forms[0].empty());
        EXPECT_EQ(forms[0][0].value, c.first);
    }
}

TEST_F(WizardServicesTest, TickedBookmarksBecomeShortcutsAndAFailureIsReportedOnce) {
    for (const bool favoritesExist : {true, false}) {
        SCOPED_TRACE(favoritesExist);
        const std::string favorites = scratch.path() + (favoritesExist ? "/desktop" : "/missing");
        if (favoritesExist) std::filesystem::create_directories(favorites);
        ASSERT_TRUE(registry.createKey(Hive::ClassesRoot, kHtmlClassKey, ""));
        ASSERT_TRUE(registry.setString(Hive::ClassesRoot, kHtmlClassKey, "", "htmlfile"));
        ASSERT_TRUE(registry.createKey(Hive::CurrentUser, kShellFoldersKey, ""));
        ASSERT_TRUE(registry.setString(Hive::CurrentUser, kShellFoldersKey, "Favorites", favorites));
        Run run(*this, {"-connect=no"});
        run.submitAndChoose(D::kRemind, {1021, 1004});
        if (!favoritesExist) run.windows.answers = {Answer::Ok};
        run.start();
        if (favoritesExist) {
            std::ifstream shortcut(favorites + "/Norvik Products.url");
            const std::string text{std::istreambuf_iterator<char>(shortcut), {}};
            EXPECT_EQ(text, "[InternetShortcut]\r\nURL=" + englishStrings().text(122) + "\r\n");
            EXPECT_TRUE(std::filesystem::exists(favorites + "/Norvik on the Web.url"));
        }
        EXPECT_EQ(run.traced("message"),
                  favoritesExist ? Trace{}
                                 : Trace{"message Ok: Norvik Product Registration: " + englishStrings().text(123)});
    }
}

TEST_F(WizardServicesTest, ARemindStartsTheLauncherWithThisRunAgain) {
    std::filesystem::create_directories(scratch.path() + "/bin");
    const std::string launcher = scratch.path() + "/bin/wzdstart";
    std::ofstream(launcher) << "#!/bin/sh\n";
    std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
    for (const std::string registerLater : {"yes", "no"}) {
        SCOPED_TRACE(registerLater);
        Run run(*this, {"-connect=no", "-registerLater=" + registerLater});
        run.submitAndChoose(D::kRemind);
        run.start();
        // Every start removes the earlier run's reminder first.
        const std::vector<RegistryValue> reminders = registry.values(Hive::LocalMachine, kRunKey);
        if (registerLater == "no") {
            EXPECT_TRUE(reminders.empty());
            continue;
        }
        ASSERT_EQ(reminders.size(), 1u);
        EXPECT_TRUE(reminders[0].text.starts_with(launcher + " "));
        EXPECT_TRUE(reminders[0].text.ends_with("\"" + program() + "\" -connect=no -registerLater=yes"))
            << reminders[0].text;
    }
}

}  // namespace
}  // namespace wzd
