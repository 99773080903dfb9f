// The real services behind the pages, driven through the pages with the
// fake window system: what printing tells the customer, bookmarks as
// Internet shortcuts, reminders as Run values. Each run of the program gets
// an application of its own, as a process would.
#include "wxadapter/wizard_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "desktop/bookmarks.h"
#include "logic/additional_page.h"
#include "logic/connection_dialogs.h"
#include "logic/reminders.h"
#include "network/connection_detection.h"
#include "printing/print_cancel_page.h"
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
              services{app, test.registry, {test.program(), arguments},
                       [&test](const PrintJob &job, PrintCancelDialog &dialog) {
                           test.forms.push_back(job.form);
                           test.titles.push_back(job.title);
                           test.fontSizes.push_back(job.layout.fontSize);
                           if (test.finishPrinting) {
                               test.finishPrinting(dialog);
                               if (dialog.run() == PrintCancelDialog::kCancelled) return PrintOutcome{-2, {}};
                           }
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
    std::vector<double> fontSizes;
    // Set: the fake printer calls it on the print-cancel dialog, then shows
    // the dialog and fails when it was cancelled.
    std::function<void(PrintCancelDialog &)> finishPrinting;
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

// The print-cancel dialog shows while the form prints: ended by the
// printing thread the form is printed; Cancel brings back the choices with
// message 126.
TEST_F(WizardServicesTest, ThePrintCancelDialogShowsWhilePrintingAndCancelOffersTheChoiceAgain) {
    using P = PrintCancelPage;
    const struct {
        const char *name;
        bool finished;
        Trace dialogTrace;
    } cases[] = {
        {"printed", true,
         {"open 1130", "title 1130: Norvik Product Registration", "timer 1130 1 start 100", "timer 1130 1 stop",
          "end 1130 -> 1"}},
        {"cancelled", false,
         {"open 1130", "title 1130: Norvik Product Registration", "timer 1130 1 start 100", "end 1130 -> 1153"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        outcome = {0, ""};
        finishPrinting = [&c](PrintCancelDialog &dialog) {
            if (c.finished) dialog.finish();
        };
        Run run(*this, {"-connect=no"});
        run.submitAndChoose(D::kPrint);
        if (c.finished) {
            run.windows.timer(P::kTemplate, P::kPollTimer);
        } else {
            run.windows.command(P::kTemplate, P::kCancelButton);
            run.windows.command(kErrorDialog, D::kCancel);
            run.windows.command(kPage, CAdditionalInfoPage::kExit);
            run.windows.command(dialog::kExitConfirm, kExitYes);
        }
        run.start();
        Trace dialogTrace = run.traced("open 1130");
        for (const std::string &line : run.windows.trace)
            if (line.find(" 1130") != std::string::npos && !line.starts_with("open")) dialogTrace.push_back(line);
        EXPECT_EQ(dialogTrace, c.dialogTrace);
        EXPECT_EQ(run.traced("open 1129").size(), c.finished ? 1u : 2u);
        if (!c.finished) {
            EXPECT_EQ(run.windows.lastControls[kErrorDialog][D::kText].text, englishStrings().text(126));
        }
        EXPECT_TRUE(run.windows.events.empty());
    }
}

// Czech and Polish forms are printed in 12-point text, when the language's
// strings are installed beside the program (here the English ones under
// their names); other languages in 11-point.
TEST_F(WizardServicesTest, CzechAndPolishFormsArePrintedLarger) {
    std::filesystem::create_directories(scratch.path() + "/bin");
    for (const char *code : {"CSY", "PLK"})
        std::filesystem::copy_file(WZD_ENGLISH_STRINGS, scratch.path() + "/bin/PRNor" + code + ".res");
    const struct {
        const char *lang;
        double points;
    } cases[] = {{"english", 11}, {"czech", 12}, {"polish", 12}, {"german", 11}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lang);
        fontSizes.clear();
        Run run(*this, {"-connect=no", std::string("-lang=") + c.lang});
        run.submitAndChoose(D::kPrint);
        run.start();
        EXPECT_EQ(fontSizes, std::vector<double>{c.points});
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
